#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/.

Run from anywhere: python3 fuzz/make_seeds.py. The files are committed;
run it again only to change the seeds. Python's own codecs make the bytes,
independently of the codec under test: cp932 for what Windows writes, and
shift_jis_2004 for the accented letters kept in rows 0x85 and 0x86.
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def field(text):
    """One 20-byte slot: the text's file form, blank-filled."""
    raw = text.encode("cp932") if all(c not in "áéíóúüñÁÉÍÓÚÜÑ¡¿" for c in text) \
        else text.encode("shift_jis_2004")
    assert len(raw) <= 20, text
    return raw.ljust(20, b" ")


def record(texts):
    texts = list(texts) + [""] * (53 - len(texts))
    return b"".join(field(t) for t in texts)


HABLAR = ["hablar", "hablado", "hablando", "", ""] + [
    "hablo", "hablas", "habla", "hablamos", "habláis", "hablan",
    "hablaba", "hablabas", "hablaba", "hablábamos", "hablabais", "hablaban",
    "hablaré", "hablarás", "hablará", "hablaremos", "hablaréis", "hablarán",
    "hable", "hables", "hable", "hablemos", "habléis", "hablen",
    "hablara", "hablaras", "hablara", "habláramos", "hablarais", "hablaran",
    "hablaría", "hablarías", "hablaría", "hablaríamos", "hablaríais", "hablarían",
    "hablé", "hablaste", "habló", "hablamos", "hablasteis", "hablaron",
    "", "habla", "hable", "hablemos", "hablad", "hablen",
]
ANADIR = ["añadir", "añadido", "añadiendo", "¿?", "¡!"] + ["añado", "añades"]
KANJI = ["話す", "話した", "話している", "活用表", "ｶﾂﾖｳ"] + ["直説法現在"] * 48

FIELD_SEEDS = {
    "ascii": field("hablar"),
    "accented": field("habláramos"),
    "inverted_marks": field("¿ñ? ¡Ü!"),
    "kanji": field("活用表を追加します"),
    "halfwidth_kana": field("ｶﾂﾖｳﾋｮｳ"),
    "nec_row": "①②Ⅰ㈱".encode("cp932").ljust(20, b" "),
    "ibm_row": "纊褜鍈".encode("cp932").ljust(20, b" "),
    "pair_codes": ("˩˥" * 10).encode("shift_jis_2004"),
    "zeros": bytes(20),
    "invalid_bytes": bytes([0x80, 0xA0, 0xFD, 0xFE, 0xFF, 0x85, 0x20, 0x86, 0xFF]).ljust(20, b" "),
    "lead_at_end": b"abcdefghijklmnopqrs\x88",
    "short": b"ir",
    "utf16_accented": "hablé ñ ¿".encode("utf-16-le"),
    "utf16_kanji": "日本語の活用".encode("utf-16-le"),
    "utf16_surrogates": "a\U0001F600b".encode("utf-16-le") + b"\x00\xd8" + b"\x00\xdc",
    "utf16_long": ("x" * 19 + "\U0001F600" + "yz").encode("utf-16-le"),
}

CYCLE_SEEDS = {
    "empty": b"",
    "one_record": record(HABLAR),
    "two_records": record(HABLAR) + record(ANADIR),
    "kanji_record": record(KANJI),
    "zero_record": bytes(1060),
    "invalid_record": bytes(range(256)) * 4 + bytes(36),
    "half_record": record(HABLAR)[:530],
    "one_and_half": record(HABLAR) + record(ANADIR)[:530],
    "two_and_half": record(HABLAR) * 2 + record(KANJI)[:530],
    "odd_length": record(ANADIR) + b"\x85",
}


def csv_heading():
    tenses = ["直説法現在", "直説法不完了過去", "直説法未来", "接続法現在",
              "接続法過去 ra 形", "直説法過去未来", "直説法過去", "命令法"]
    names = ["不定法", "過去分詞", "現在分詞", "追加項目 1", "追加項目 2"]
    names += ["%s %d" % (t, k) for t in tenses for k in range(1, 7)]
    return names


def csv_line(cells, sep=","):
    def quoted(c):
        if c[:1] and c[:1] in "=+-@\t\r'":
            c = "'" + c
        if any(x in c for x in ',"\r\n\t'):
            return '"' + c.replace('"', '""') + '"'
        return c
    return sep.join(quoted(c) for c in cells) + "\r\n"


def cp932_2004(text):
    """CP932, with shift_jis_2004 for the letters CP932 lacks."""
    out = b""
    for c in text:
        try:
            out += c.encode("cp932")
        except UnicodeEncodeError:
            out += c.encode("shift_jis_2004")
    return out


HABLAR_ROW = csv_line(HABLAR)
ANADIR_ROW = csv_line(ANADIR + [""] * (53 - len(ANADIR)))

CSV_SEEDS = {
    "empty": b"",
    "heading_utf8_bom": ("\ufeff" + csv_line(csv_heading()) + HABLAR_ROW + ANADIR_ROW).encode("utf-8"),
    "no_heading_utf8": (HABLAR_ROW + ANADIR_ROW).encode("utf-8"),
    "cp932_accents": cp932_2004(HABLAR_ROW + ANADIR_ROW),
    "tab_separated": csv_line(HABLAR, "\t").encode("utf-8"),
    "utf16_bom": ("\ufeff" + csv_line(KANJI)).encode("utf-16-le"),
    "quoted_breaks": 'a,"b\r\nc","d""e"\nf,"",\'=1\n\n\rg'.encode("utf-8"),
    "formula_cells": csv_line(["=SUM(A1)", "+1", "-x", "@a", "'tis", "\tx"] + [""] * 47).encode("utf-8"),
    "too_long_and_no_code": csv_line(["一二三四五六七八九十百", "a" * 21, "₩", "😀"] + [""] * 49).encode("utf-8"),
    "wrong_columns": "a,b,c\r\n" + ",".join(["x"] * 54) + "\r\n",
    "unterminated": b'a,b\n"c,d\ne',
    "invalid_bytes": bytes([0xEF, 0xBB, 0xBF, 0xFF, 0x2C, 0x85, 0x22, 0x0A, 0x80, 0x0D]),
}
CSV_SEEDS["wrong_columns"] = CSV_SEEDS["wrong_columns"].encode("utf-8")
# UTF-8 with one Latin-1 byte: read as UTF-8, the one cell undecodable.
CSV_SEEDS["utf8_stray_byte"] = (HABLAR_ROW.encode("utf-8").replace(b"habl\xc3\xa1is", b"habl\xe1is")
                                + ANADIR_ROW.encode("utf-8"))
CSV_SEEDS["control_characters"] = csv_line(["a\0b", "\x1b", "x\x7f", "ido\0\0", "l\r\nb", "t\tb"]
                                           + [""] * 47).encode("utf-8")
# Apostrophes as the writer guards with them, and as cells' own.
CSV_SEEDS["apostrophes"] = b"'quoted',',' a,'tis,''x,'=1,\"'\tb\"\r\n"


def fnv(data):
    """FNV-1a, 64 bits: the journal's checksum."""
    h = 14695981039346656037
    for b in data:
        h = ((h ^ b) * 1099511628211) % (1 << 64)
    return h


def journal(offset, old_length, old, new, device=2049, inode=77):
    """A journal entry: "TVRNJNL2", device, inode, offset, old length,
    record length, old bytes' count, old bytes, new record, checksum."""
    le = lambda v, n: v.to_bytes(n, "little")
    out = b"TVRNJNL2" + le(device, 8) + le(inode, 8) + le(offset, 8) + le(old_length, 8)
    out += le(len(new), 4) + le(len(old), 4) + old + new
    return out + le(fnv(out), 8)


def append(offset, old_length, old, new, records, device=2049, inode=77):
    """An append of several records: "TVRNJNL3", as "TVRNJNL2" with the
    record count after the old bytes' count and that many new records."""
    le = lambda v, n: v.to_bytes(n, "little")
    out = b"TVRNJNL3" + le(device, 8) + le(inode, 8) + le(offset, 8) + le(old_length, 8)
    out += le(len(new) // records, 4) + le(len(old), 4) + le(records, 4) + old + new
    return out + le(fnv(out), 8)


def first_layout(offset, old_length, old, new):
    le = lambda v, n: v.to_bytes(n, "little")
    out = b"TVRNJNL1" + le(offset, 8) + le(old_length, 8) + le(len(old), 4) + le(len(new), 4)
    out += le(fnv(new), 8) + old
    return out + le(fnv(out), 8)


# The first four bytes pick the data file the entry is examined on.
PICK = bytes([1, 0x10, 0x02, 0x1B])
JOURNAL_SEEDS = {
    "empty": PICK,
    "over_record_2": PICK + journal(1060, 2120, record(ANADIR), record(KANJI)),
    "new_record_3": PICK + journal(2120, 2120, b"", record(HABLAR)),
    "past_a_gap": PICK + journal(4240, 2120, b"", record(HABLAR)),
    "partial_last_record": PICK + journal(1060, 1590, record(ANADIR)[:530], record(KANJI)),
    "cut_short": PICK + journal(1060, 2120, record(ANADIR), record(KANJI))[:1500],
    "append_three": PICK + append(2120, 2120, b"", record(HABLAR) + record(ANADIR) + record(KANJI), 3),
    "append_over_a_short_record": PICK + append(2120, 2420, b"x" * 300, record(HABLAR) + record(KANJI), 2),
    "first_layout": PICK + first_layout(1060, 2120, record(ANADIR), record(KANJI)),
}


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


write("field_codec", FIELD_SEEDS)
write("record_cycle", CYCLE_SEEDS)
write("csv", CSV_SEEDS)
write("journal", JOURNAL_SEEDS)
