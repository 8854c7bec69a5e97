#!/usr/bin/env python3
"""Generates src/foundation/QEVPinyinTable.cpp: the toneless syllable table and one reading per
code point of U+4E00..U+9FFF, taken from the Unihan kMandarin readings (Debian package
`unicode-data`). Run it again only when the readings or the hand maps below change; its output is
committed so the build needs neither this script nor the package.

    python3 tools/pinyin/generate.py [--unihan /usr/share/unicode/Unihan_Readings.txt.bz2]
"""

import argparse
import bz2
import pathlib
import sys
import unicodedata

# The syllables, numbered from 1 in this order. The order is part of the table's meaning (entries
# are stored by number), so never sort or renumber it.
SYLLABLES = """
a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca cai can cang cao
ce ceng cha chai chan chang chao che chen cheng chi chong chou chu chuai chuan chuang chui chun chuo
ci cong cou cu cuan cui cun cuo da dai dan dang dao de deng di dian diao die ding diu dong dou du
duan dui dun duo e en er fa fan fang fei fen feng fu fou ga gai gan gang gao ge ji gen geng gong gou
gu gua guai guan guang gui gun guo ha hai han hang hao he hei hen heng hong hou hu hua huai huan
huang hui hun huo jia jian jiang qiao jiao jie jin jing jiong jiu ju juan jue jun ka kai kan kang
kao ke ken keng kong kou ku kua kuai kuan kuang kui kun kuo la lai lan lang lao le lei leng li lia
lian liang liao lie lin ling liu long lou lu luan lue lun luo ma mai man mang mao me mei men meng mi
mian miao mie min ming miu mo mou mu na nai nan nang nao ne nei nen neng ni nian niang niao nie nin
ning niu nong nu nuan nue yao nuo o ou pa pai pan pang pao pei pen peng pi pian piao pie pin ping po
pou pu qi qia qian qiang qie qin qing qiong qiu qu quan que qun ran rang rao re ren reng ri rong rou
ru ruan rui run ruo sa sai san sang sao se sen seng sha shai shan shang shao she shen sheng shi shou
shu shua shuai shuan shuang shui shun shuo si song sou su suan sui sun suo ta tai tan tang tao te
teng ti tian tiao tie ting tong tou tu tuan tui tun tuo wa wai wan wang wei wen weng wo wu xi xia
xian xiang xiao xie xin xing xiong xiu xu xuan xue xun ya yan yang ye yi yin ying yo yong you yu yuan
yue yun za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhen zheng zhi zhong zhou
zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo
""".split() + ["", "ei", "m", "n", "dia", "cen", "nou", "jv", "qv", "xv", "lv", "nv", "fo"]

# Characters whose usual reading is not the one a name sort expects; 0 means "no reading".
OVERRIDES = {
    0x884C: "hang",  # 行, as in the surname and in 银行
    0x4E06: None,    # 丆 has no reading of its own in common use
}

# Readings outside the syllable table, for characters that have no other reading inside it. The
# other readings of a character are tried first (给 also reads ji, 谁 also shui).
SYLLABLE_FALLBACK = {
    "gei": "ji",
    "shei": "shui",
    "kei": "ke",
    "den": "dun",
    "hm": "m",
    "hng": "n",
    "ng": "n",
    "lo": "luo",
    "rua": "ruo",
    "chua": "chuo",
    "fiao": "fu",
    "eng": "en",
    "nun": "nen",
}

# Unihan fields tried after kMandarin, most common readings first.
OTHER_FIELDS = ("kHanyuPinlu", "kXHC1983", "kTGHZ2013", "kHanyuPinyin")

FIRST, LAST = 0x4E00, 0x9FFF


def toneless(reading):
    """"lüè" -> "lue", "nǚ" -> "nv", "Zhōng" -> "zhong"."""
    text = unicodedata.normalize("NFD", reading.strip().lower())
    text = text.replace("u\u0308", "v")  # ü with or without a tone mark
    text = "".join(c for c in text if not unicodedata.combining(c))
    if text in ("lve", "nve"):
        text = text.replace("v", "u")
    return text


def readings_of(field, value):
    """The readings of one Unihan field value, in order."""
    out = []
    for item in value.split():
        if field == "kHanyuPinlu":
            item = item.split("(")[0]
            out.append(item)
        elif ":" in item:  # kXHC1983, kTGHZ2013, kHanyuPinyin: "location:reading,reading"
            out.extend(item.split(":", 1)[1].split(","))
        else:
            out.append(item)
    return [toneless(r) for r in out if r]


def load(path):
    fields = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            cp = int(code[2:], 16)
            if FIRST <= cp <= LAST and (field == "kMandarin" or field in OTHER_FIELDS):
                fields.setdefault(cp, {})[field] = value
    return fields


def choose(cp, fields, number):
    if cp in OVERRIDES:
        return number[OVERRIDES[cp]] if OVERRIDES[cp] else 0
    own = fields.get(cp)
    if not own or "kMandarin" not in own:
        return 0
    first = readings_of("kMandarin", own["kMandarin"])[0]
    if first in number:
        return number[first]
    for field in OTHER_FIELDS:
        for reading in readings_of(field, own.get(field, "")):
            if reading in number:
                return number[reading]
    fallback = SYLLABLE_FALLBACK.get(first)
    if fallback is None:
        sys.exit(f"U+{cp:04X}: reading '{first}' is outside the syllable table; add a fallback")
    return number[fallback]


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser()
    parser.add_argument("--unihan", default="/usr/share/unicode/Unihan_Readings.txt.bz2")
    parser.add_argument("--out", default=str(here.parent.parent / "src/foundation/QEVPinyinTable.cpp"))
    args = parser.parse_args()

    assert len(SYLLABLES) == 406
    number = {}
    for i, s in enumerate(SYLLABLES, start=1):
        number.setdefault(s, i)
    fields = load(args.unihan)
    table = [choose(cp, fields, number) for cp in range(FIRST, LAST + 1)]

    lines = [
        "// Generated by tools/pinyin/generate.py from the Unihan kMandarin readings; do not edit.",
        '#include "foundation/QEVPinyinTable.h"',
        "",
        "namespace qev::pinyin {",
        "",
        "const char* const kSyllables[kSyllableCount + 1] = {",
        '    "", // entries are numbered from 1',
    ]
    row = []
    for s in SYLLABLES:
        row.append(f'"{s}",')
        if len(" ".join(row)) > 90:
            lines.append("    " + " ".join(row))
            row = []
    if row:
        lines.append("    " + " ".join(row))
    lines += ["};", "", "const quint16 kReadings[kReadingCount] = {"]
    for start in range(0, len(table), 16):
        chunk = ",".join(str(v) for v in table[start:start + 16])
        lines.append(f"    {chunk}, // U+{FIRST + start:04X}")
    lines += ["};", "", "} // namespace qev::pinyin", ""]
    pathlib.Path(args.out).write_text("\n".join(lines), encoding="utf-8")
    missing = sum(1 for v in table if v == 0)
    print(f"wrote {args.out}: {len(table)} entries, {missing} without a reading")


if __name__ == "__main__":
    main()
