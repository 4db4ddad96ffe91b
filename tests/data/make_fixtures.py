#!/usr/bin/env python3
"""Writes the data-file fixtures with Python's own codecs, so that the tests
compare our reader and writer with an independent CP932 writer.

    cd tests/data && python3 make_fixtures.py

The .dat files are committed; the tests never run this script. The texts
below are repeated by hand in the tests that read the fixtures.
"""

FIELDS = 53
WIDTH = 20


def slot(text, encode_char):
    """One 20-byte field: whole characters while they fit, then blanks."""
    out = b""
    for ch in text:
        b = encode_char(ch)
        if len(out) + len(b) > WIDTH:
            break
        out += b
    return out.ljust(WIDTH, b" ")


def record(fields, encode_char):
    texts = [""] * FIELDS
    for index, text in fields.items():
        texts[index] = text
    return b"".join(slot(t, encode_char) for t in texts)


def cp932(ch):
    return ch.encode("cp932")


def cp932_or_2004(ch):
    # Letters CP932 lacks take their Shift_JIS-2004 form in rows 0x85/0x86.
    try:
        return ch.encode("cp932")
    except UnicodeEncodeError:
        b = ch.encode("shift_jis_2004")
        assert len(b) == 2 and b[0] in (0x85, 0x86), (ch, b.hex())
        return b


# Another CP932 writer's file: three records.
CP932_RECORDS = [
    {0: "comer", 1: "comido", 2: "comiendo", 5: "como", 6: "comes", 7: "come",
     8: "comemos", 9: "comeis", 10: "comen", 52: "comed"},
    {0: "食べる", 1: "たべた", 2: "タベテイル", 3: "ﾀﾍﾞﾙ", 4: "①Ⅰ㈱",
     5: "活用表活用表活用表活", 6: "abcdefghijklmnopqrst", 7: "～∵￢",
     8: "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ", 47: "命令法"},
    # Python writes these IBM characters in the NEC-selected rows (ED/EE).
    {0: "ir", 1: "ⅰ纊", 52: "id"},
]

# Our own rule for accented letters, written with Python's shift_jis_2004.
ACCENTED_RECORD = {
    0: "áéíóúüñ", 1: "ÁÉÍÓÚÜÑ", 2: "¡¿", 3: "hablé", 4: "niño",
    5: "¿Qué tal?", 6: "pingüino", 7: "€©",
    # 19 bytes and then a double-byte letter: the letter is dropped.
    8: "abcdefghijklmnopqrsá", 9: "abcdefghijklmnopqrs食",
    10: "comeríamos",
}


def main():
    with open("cp932_records.dat", "wb") as f:
        for fields in CP932_RECORDS:
            f.write(record(fields, cp932))
    with open("accented_record.dat", "wb") as f:
        f.write(record(ACCENTED_RECORD, cp932_or_2004))


if __name__ == "__main__":
    main()
