#include "jet/JetValueChecks.h"

#include <QDate>
#include <QStringEncoder>

#include <csetjmp>
#include <cstdio>
#include <optional>

#include <jpeglib.h>

namespace kvam {

namespace {

// No photo of a person comes near this; a hostile one could make the
// decoder work through millions of empty blocks.
constexpr unsigned long MaxPixels = 16'000'000;

struct StrictErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<StrictErrors *>(info->err)->jump, 1); }

// A warning (corrupt data, premature end, extraneous bytes) ends the
// decoding as an error does.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0)
        onError(info);
}

void silent(j_common_ptr) {}

} // namespace

bool isReadableJpeg(const QByteArray &bytes)
{
    if (bytes.size() < 4 || !bytes.startsWith("\xFF\xD8\xFF"))
        return false;
    jpeg_decompress_struct info;
    StrictErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    errors.manager.output_message = silent;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK
        || static_cast<unsigned long>(info.image_width) * info.image_height > MaxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Every coefficient is still decoded, which is where damage shows; an
    // eighth of the size saves the rest of the work.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * static_cast<unsigned>(info.output_components), 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

char32_t firstCharacterOutsideGbk(const QByteArray &utf8)
{
    bool ascii = true;
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return 0;
    // Opening a converter costs more than converting a name: one per thread,
    // replaced after an error, which it would keep.
    thread_local std::optional<QStringEncoder> gbk;
    if (!gbk)
        gbk.emplace("GBK", QStringConverter::Flag::Stateless);
    const QString text = QString::fromUtf8(utf8);
    // encode() is lazy: the text is converted when the result is taken.
    const QByteArray whole = gbk->encode(text);
    if (!gbk->hasError() && !whole.isEmpty())
        return 0;
    gbk.reset();
    for (const char32_t c : text.toUcs4()) {
        QStringEncoder one("GBK", QStringConverter::Flag::Stateless);
        const QByteArray single = one.encode(QString::fromUcs4(&c, 1));
        if (one.hasError() || single.isEmpty())
            return c;
    }
    return 0xFFFD;
}

bool isProgramDateText(const QByteArray &text)
{
    return text.size() == 10 && QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd")).isValid();
}

} // namespace kvam
