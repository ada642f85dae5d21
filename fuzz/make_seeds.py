#!/usr/bin/env python3
"""Writes the small seed inputs under fuzz/corpus/<target>/. Run from anywhere; rerunning rewrites them."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def fixed(text, size):
    return text[:size].ljust(size, b"\0")


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


# MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo: 417-byte frames.
FRAME_HEADER = b"\xff\xfb\x90\x64"


def mpeg_frames(count, xing=False):
    out = b""
    for i in range(count):
        body = bytearray(417 - 4)
        if i == 0 and xing:
            # Side info is 32 bytes in MPEG-1 stereo; the Xing header follows it.
            body[32:32 + 16] = b"Xing" + struct.pack(">II", 3, count) + struct.pack(">I", count * 417)
        out += FRAME_HEADER + bytes(body)
    return out


def id3v1(title, artist, album, year, comment, track, genre):
    if track is None:
        tail = fixed(comment, 30)
    else:
        tail = fixed(comment, 28) + b"\0" + bytes([track])
    return b"TAG" + fixed(title, 30) + fixed(artist, 30) + fixed(album, 30) + fixed(year, 4) + tail + bytes([genre])


def id3v2_frame23(fid, body):
    return fid + struct.pack(">I", len(body)) + b"\0\0" + body


def id3v2_frame24(fid, body):
    return fid + synchsafe(len(body)) + b"\0\0" + body


def id3v2_tag(major, frames, flags=0, padding=16):
    body = frames + b"\0" * padding
    return b"ID3" + bytes([major, 0, flags]) + synchsafe(len(body)) + body


def lyrics3(fields):
    body = b"LYRICSBEGIN"
    for fid, value in fields:
        body += fid + b"%05d" % len(value) + value
    return body + b"%06d" % len(body) + b"LYRICS200"


def ape_item(key, value, flags=0):
    return struct.pack("<II", len(value), flags) + key + b"\0" + value


def ape_tag(items, version=2000, header=True):
    body = b"".join(items)
    size = len(body) + 32
    flags_footer = 0x80000000 if header else 0

    def block(flags):
        return b"APETAGEX" + struct.pack("<IIII", version, size, len(items), flags) + b"\0" * 8

    out = block(0xA0000000) if header else b""
    return out + body + block(flags_footer)


def riff_chunk(cid, body, pad=True):
    out = cid + struct.pack("<I", len(body)) + body
    return out + (b"\0" if pad and len(body) % 2 else b"")


def riff_form(chunks, form=b"RIFF"):
    return form + struct.pack("<I", len(chunks) + 4) + b"WAVE" + chunks


def wave_fmt(code=1, channels=2, rate=44100, bits=16):
    align = channels * bits // 8
    return riff_chunk(b"fmt ", struct.pack("<HHIIHH", code, channels, rate, rate * align, align, bits))


def info_list(items):
    body = b"INFO" + b"".join(riff_chunk(k, v + b"\0") for k, v in items)
    return riff_chunk(b"LIST", body)


def mpc_packet(key, body):
    size = 3 + len(body)
    if size < 0x80:
        return key + bytes([size]) + body
    size += 1
    return key + bytes([0x80 | (size >> 7), size & 0x7F]) + body


def wavpack_block(flags, total, subblocks, index=0, samples=0):
    body = struct.pack("<HBBIIII", 0x410, 0, 0, total, index, samples, flags) + b"\0" * 4 + subblocks
    return b"wvpk" + struct.pack("<I", len(body)) + body


def wavpack_sub(sid, data):
    if len(data) % 2:
        data += b"\0"
        sid |= 0x40
    return bytes([sid, len(data) // 2]) + data


def adts_frame(length, vbr=True):
    h = (0xFFF << 44) | (1 << 40) | (1 << 38) | (4 << 34) | (2 << 30) | (length << 13) | ((0x7FF if vbr else 0x100) << 2)
    return h.to_bytes(7, "big") + b"\0" * (length - 7)


def main():
    audio = mpeg_frames(3)
    tiny_png = b"\x89PNG\r\n\x1a\n" + b"\0" * 24

    put("id3v1", "v10", audio[:64] + id3v1(b"Title", b"Artist", b"Album", b"1999", b"A comment", None, 17))
    put("id3v1", "v11_track", id3v1(b"T\xe9l\xe9", b"Art", b"", b"20x4", b"Short", 7, 255))
    put("id3v1", "v11_track0", id3v1(b"", b"", b"", b"", b"Comment thirty bytes long here", 0, 191))

    put("lyrics3", "full", audio[:32] + lyrics3([(b"IND", b"110"), (b"LYR", b"[00:01]line one\r\n[00:02]two"),
                                                (b"INF", b"info"), (b"EAR", b"Artist"), (b"ETT", b"Title"),
                                                (b"IMG", b"cover.jpg||Front||[00:00]\r\nback.png||")]))
    put("lyrics3", "utf8_unknown_id", lyrics3([(b"XYZ", b"skip"), (b"EAL", "\u00e9\u00e8".encode()), (b"AUT", b"")]))
    put("lyrics3", "empty", b"000000LYRICS200")

    put("ape", "v2_header", audio[:16] + ape_tag([ape_item(b"Title", b"Song"), ape_item(b"Track", b"3/12"),
                                                 ape_item(b"CD", b"1/2"), ape_item(b"Year", b"2001-05-06"),
                                                 ape_item(b"M2_Rating", b"me@x=80;40"),
                                                 ape_item(b"Cover Art (Front)", b"front.png\0" + tiny_png, 2)]))
    put("ape", "v1_footer_only", ape_tag([ape_item(b"Artist", b"Someone"), ape_item(b"Genre", b"Rock")],
                                         version=1000, header=False))
    put("ape", "bad_count", ape_tag([ape_item(b"Album", b"x")])[:-16] + struct.pack("<I", 1000) + b"\0" * 12)

    put("id3v2", "v23", id3v2_tag(3, id3v2_frame23(b"TIT2", b"\x00Title") +
                                  id3v2_frame23(b"TPE1", b"\x01\xff\xfeA\x00r\x00") +
                                  id3v2_frame23(b"COMM", b"\x00engdesc\x00text") +
                                  id3v2_frame23(b"APIC", b"\x00image/png\x00\x03pic\x00" + tiny_png)))
    put("id3v2", "v24", id3v2_tag(4, id3v2_frame24(b"TIT2", b"\x03Titl\xc3\xa9") +
                                  id3v2_frame24(b"TXXX", b"\x03REPLAYGAIN_TRACK_GAIN\x00-3.2 dB") +
                                  id3v2_frame24(b"POPM", b"a@b\x00\xc8\x00\x00\x00\x05") +
                                  id3v2_frame24(b"USLT", b"\x00engdesc\x00lyrics")))
    put("id3v2", "v23_unsync", id3v2_tag(3, id3v2_frame23(b"TIT2", b"\x00\xff\x00\xe0x"), flags=0x80))
    put("id3v2", "v22", id3v2_tag(2, b"TT2" + struct.pack(">I", 6)[1:] + b"\x00Title" +
                                  b"COM" + struct.pack(">I", 9)[1:] + b"\x00eng\x00note"))

    # The MPEG stream target takes a first byte that chooses the start of the search.
    put("mpeg", "cbr", b"\0" + mpeg_frames(4))
    put("mpeg", "xing", b"\0" + mpeg_frames(4, xing=True))
    put("mpeg", "id3_then_frames", b"\0" + id3v2_tag(3, id3v2_frame23(b"TIT2", b"\x00T")) + mpeg_frames(3))

    put("mpeg_checker", "cbr", mpeg_frames(4))
    put("mpeg_checker", "xing_id3v1", mpeg_frames(4, xing=True) + id3v1(b"T", b"A", b"B", b"2000", b"", 1, 0))
    put("mpeg_checker", "garbage_between", mpeg_frames(2) + b"junk" * 8 + mpeg_frames(2))

    # A whole file for the audio file object: tags at both ends around a few frames.
    v2 = id3v2_tag(3, id3v2_frame23(b"TIT2", b"\x00Title") + id3v2_frame23(b"TRCK", b"\x003/9"))
    v1 = id3v1(b"T1", b"A1", b"B1", b"1999", b"c", 4, 12)
    ape = ape_tag([ape_item(b"Artist", b"Ape artist"), ape_item(b"REPLAYGAIN_TRACK_GAIN", b"-6.5 dB")])
    lyr = lyrics3([(b"IND", b"100"), (b"LYR", b"la la"), (b"EAR", b"Ly artist")])
    put("audiofile", "all_tags", v2 + mpeg_frames(3, xing=True) + ape + lyr + v1)
    put("audiofile", "lyrics_v1", mpeg_frames(2) + lyr + v1)
    put("audiofile", "ape_only", v2 + mpeg_frames(2) + ape)

    # RIFF WAVE: the chunk walk and the INFO items.
    data = riff_chunk(b"data", b"\x55" * 400)
    put("riff", "info_after_data", riff_form(wave_fmt() + data + info_list([(b"INAM", b"Title"), (b"ITRK", b"3")])))
    put("riff", "odd_chunks", riff_form(wave_fmt() + riff_chunk(b"ID3 ", b"i" * 33) +
                                        riff_chunk(b"data", b"d" * 31, pad=False) + info_list([(b"IART", b"A")])))
    put("riff", "two_lists_and_adtl", riff_form(wave_fmt(6, 1, 8000, 8) + info_list([(b"IPRD", b"x")]) +
                                                riff_chunk(b"LIST", b"adtlnote" + struct.pack("<I", 3) + b"ab\0\0") +
                                                data + info_list([(b"ICRD", b"2004-05-06")])))
    put("riff", "rf64", riff_form(wave_fmt() + data, b"RF64"))

    # Musepack: version 7 and 8 headers.
    sv7 = struct.pack("<II", 0x072B504D, 1000) + bytes([0, 0, 0xA0, 0x40]) + b"\0" * 15 + bytes([116]) + b"\0" * 4
    put("mpc", "sv7", b"\0" + sv7 + b"\x11" * 64)
    sh = mpc_packet(b"SH", b"\0" * 4 + bytes([8, 0x85, 0xB1, 0x08, 0, 0x1F, 0x1B]))
    ap = mpc_packet(b"AP", b"x" * 200)
    put("mpc", "sv8", b"\0" + b"MPCK" + sh + mpc_packet(b"RG", b"\0" * 8) + mpc_packet(b"EI", b"\0" * 4) + ap + ap +
        mpc_packet(b"SE", b""))

    # Monkey's Audio: an old header and a new one.
    put("monkey", "old", b"\0" + b"MAC " + struct.pack("<HHHHIIIIII", 3950, 2000, 0x20, 2, 44100, 44, 0, 3, 100, 5000) +
        b"a" * 64)
    put("monkey", "new", b"\0" + b"MAC " + struct.pack("<HHIIIIIII", 3990, 0, 52, 24, 0, 0, 0, 0, 0) + b"\0" * 16 +
        struct.pack("<HHIIIHHI", 2000, 0, 73728, 100, 3, 16, 2, 44100) + b"a" * 64)

    # WavPack: a stored RIFF header, and a block that says it all itself.
    riff_header = b"RIFF" + struct.pack("<I", 0) + b"WAVE" + wave_fmt() + b"data" + struct.pack("<I", 0)
    put("wavpack", "stored_header", b"\0" + wavpack_block((9 << 23) | 1, 441000, wavpack_sub(0x28, b"wav") +
                                                         wavpack_sub(0x21, riff_header) + wavpack_sub(0x0A, b"w" * 64)))
    put("wavpack", "no_header", b"\0" + wavpack_block((15 << 23) | 1 | 8, 0xFFFFFFFF,
                                                     wavpack_sub(0x27, b"\xe8\x03\0") + wavpack_sub(0x0D, b"\x04\x33"),
                                                     0, 500) +
        wavpack_block((15 << 23) | 1, 0xFFFFFFFF, b"", 500, 500))

    # Raw AAC: ADTS frames and an ADIF header.
    put("aac", "adts_vbr", b"\0" + b"".join(adts_frame(200 + (i % 3) * 50) for i in range(8)))
    put("aac", "adts_cbr", b"\0" + adts_frame(300, False) * 3)
    put("aac", "adif", b"\0" + b"ADIF" + bytes([0x00, 0x3E, 0x80, 0x00, 0x00, 0x00, 0x01, 0x98, 0x80, 0x00, 0x04, 0x00]) +
        b"\0" * 64)


if __name__ == "__main__":
    main()
