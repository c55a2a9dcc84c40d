#!/usr/bin/env bash
# The logs' GBK conversion of a name of N characters GBK lacks, against a
# name of N Chinese characters: emoji (beyond the Basic Multilingual Plane)
# and Thai letters (within it, each refused by iconv), and 4N Thai letters.
# Goals: N emoji at most 3x the time of N Chinese characters; 4N Thai
# letters at most 5x the time of N (linear growth).
#   N  characters per name (1,280,000)
source "$(dirname "$0")/lib.sh"
n=${N:-1280000}

gbk() { "$bin/bench-gbk" "$n"; }
measure gbk "GBK conversions"
goal "GBK of $(commas "$n") emoji in a log line" gbk.emoji gbk.chinese "time <= 3"
goal "GBK of $(commas $((4 * n))) Thai letters (linear growth)" gbk.thai4 gbk.thai "time <= 5"
