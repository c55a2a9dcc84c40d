/*
 * Maps a timer step to the places, out of three, that show their odd picture, repeating every 8
 * steps; negative steps wrap too. Also advances a fake progress value that grows ever slower and
 * stops at the first value from 95 up.
 */
#include "app/WaitAnimation.h"

namespace kvam {

WaitPictures waitPicturesAt(int step)
{
    static const WaitPictures patterns[8] = {
        {false, false, false}, {true, true, true}, {false, true, true},   {true, false, true},
        {true, true, false},   {true, true, true}, {false, false, false}, {false, false, false},
    };
    return patterns[((step % 8) + 8) % 8];
}

double nextPseudoProgress(double progress)
{
    if (progress <= 20)
        return progress + 0.2;
    if (progress <= 50)
        return progress + 0.075;
    if (progress <= 75)
        return progress + 0.01;
    if (progress <= 90)
        return progress + 0.005;
    if (progress < 95)
        return progress + 0.0025;
    return progress;
}

} // namespace kvam
