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


def guid(text):
    b = bytes.fromhex(text.replace("-", ""))
    return b[3::-1] + b[5:3:-1] + b[7:5:-1] + b[8:]


def wide(text):
    return text.encode("utf-16-le") + b"\0\0"


def asf_object(gid, body):
    return guid(gid) + struct.pack("<Q", 24 + len(body)) + body


def asf_file(objects, data_size=64):
    body = b"".join(objects)
    header = guid("75B22630-668E-11CF-A6D9-00AA0062CE6C") + struct.pack("<QIBB", 30 + len(body), len(objects), 1, 2) + body
    return header + asf_object("75B22636-668E-11CF-A6D9-00AA0062CE6C", b"\x22" * 16 + struct.pack("<Q", 1) + b"\1\1" +
                               b"\x55" * data_size)


def asf_basics(extension_children=b""):
    file_props = asf_object("8CABDCA1-A947-11CF-8EE4-00C00C205365", b"\x11" * 16 +
                            struct.pack("<QQQQQQIIII", 0, 0, 1, 30000000, 30000000, 3000, 2, 3200, 3200, 128000))
    wave = struct.pack("<HHIIHHH", 0x161, 2, 44100, 16000, 4096, 16, 0)
    stream = asf_object("B7DC0791-A9B7-11CF-8EE6-00C00C205365", guid("F8699E40-5B4D-11CF-A8FD-00805F5C442B") +
                        b"\0" * 16 + struct.pack("<QIIHI", 0, len(wave), 0, 1, 0) + wave)
    name, desc = "Windows Media Audio 9.2", "128 kbps, 44 kHz, stereo"
    codecs = asf_object("86D15240-311D-11D0-A3A4-00A0C90348F6", guid("86D15241-311D-11D0-A3A4-00A0C90348F6") +
                        struct.pack("<IHH", 1, 2, len(name) + 1) + wide(name) + struct.pack("<H", len(desc) + 1) +
                        wide(desc) + b"\0\0")
    extension = asf_object("5FBF03B5-A92E-11CF-8EE3-00C00C205365", guid("ABD3D211-A9BA-11CF-8EE6-00C00C205365") +
                           struct.pack("<HI", 6, len(extension_children)) + extension_children)
    return [file_props, extension, stream, codecs]


def asf_descriptors(items):
    body = struct.pack("<H", len(items))
    for name, kind, value in items:
        body += struct.pack("<H", len(wide(name))) + wide(name) + struct.pack("<HH", kind, len(value)) + value
    return asf_object("D2D0A440-E307-11D2-97F0-00A0C95EA850", body)


def asf_metadata(gid, items):
    body = struct.pack("<H", len(items))
    for lang, stream, name, kind, value in items:
        body += struct.pack("<HHHHI", lang, stream, len(wide(name)), kind, len(value)) + wide(name) + value
    return asf_object(gid, body)


def asf_content(fields):
    texts = [wide(f) if f is not None else b"" for f in fields]
    return asf_object("75B22633-668E-11CF-A6D9-00AA0062CE6C", struct.pack("<5H", *map(len, texts)) + b"".join(texts))


def atom(name, body, large=False):
    if large:
        return struct.pack(">I", 1) + name + struct.pack(">Q", 16 + len(body)) + body
    return struct.pack(">I", 8 + len(body)) + name + body


def full_atom(name, body):
    return atom(name, b"\0\0\0\0" + body)


def data_atom(kind, payload):
    return atom(b"data", struct.pack(">II", kind, 0) + payload)


def mp4_file(items, movie_first=True, co64=False, large=False, tracks=1, headers=False):
    """ftyp, moov (mvhd, tracks with a sound description and a chunk offset table, udta/meta), mdat.
    With headers, each track has its tkhd and an mdhd in the movie's time scale."""
    chunks = [b"T%dC%d" % (t, c) + b"x" * 12 for t in range(tracks) for c in range(2)]
    data = b"".join(chunks)

    def movie(data_start):
        body = full_atom(b"mvhd", struct.pack(">IIII", 0, 0, 44100, 441000) + b"\0" * 80)
        for t in range(tracks):
            offsets = [data_start + (t * 2 + c) * 16 for c in range(2)]
            table = full_atom(b"co64" if co64 else b"stco", struct.pack(">I", 2) +
                              b"".join(struct.pack(">Q" if co64 else ">I", o) for o in offsets))
            entry = atom(b"mp4a", b"\0" * 6 + struct.pack(">HHHIHHHHI", 1, 0, 0, 0, 2, 16, 0, 0, 44100 << 16))
            stbl = atom(b"stbl", full_atom(b"stsd", struct.pack(">I", 1) + entry) + table)
            hdlr = full_atom(b"hdlr", b"\0" * 4 + (b"soun" if t == 0 else b"text") + b"\0" * 13)
            tkhd = full_atom(b"tkhd", struct.pack(">IIIII", 0, 0, t + 1, 0, 441000) + b"\0" * 60) if headers else b""
            mdhd = full_atom(b"mdhd", struct.pack(">IIIIHH", 0, 0, 44100, 441000, 0x55C4, 0)) if headers else b""
            body += atom(b"trak", tkhd + atom(b"mdia", mdhd + hdlr + atom(b"minf", stbl)))
        hdlr = full_atom(b"hdlr", b"\0" * 4 + b"mdirappl" + b"\0" * 10)
        meta = atom(b"meta", b"\0" * 4 + hdlr + atom(b"ilst", items) + atom(b"free", b"\0" * 24), large)
        return atom(b"moov", body + atom(b"udta", meta, large), large)

    ftyp = atom(b"ftyp", b"M4A \0\0\0\0M4A mp42")
    mdat_header = 16 if large else 8
    if movie_first:
        size = len(movie(0))
        return ftyp + movie(len(ftyp) + size + mdat_header) + atom(b"mdat", data, large)
    return ftyp + atom(b"mdat", data, large) + movie(len(ftyp) + mdat_header)
def vorbis_list(vendor, comments):
    out = struct.pack("<I", len(vendor)) + vendor + struct.pack("<I", len(comments))
    for c in comments:
        out += struct.pack("<I", len(c)) + c
    return out


def flac_block(kind, body, last=False):
    return struct.pack(">I", ((kind | (0x80 if last else 0)) << 24) | len(body)) + body


def flac_picture(mime, data):
    return (struct.pack(">II", 3, len(mime)) + mime + struct.pack(">I", 4) + b"desc" +
            struct.pack(">IIIII", 1, 1, 24, 0, len(data)) + data)


# STREAMINFO: 44100 Hz, 2 channels, 16 bits, 88200 samples, and an MD5.
STREAMINFO = (struct.pack(">HH", 4096, 4096) + b"\0" * 6 + bytes([0x0A, 0xC4, 0x42, 0xF0]) +
              struct.pack(">I", 88200) + bytes(range(16)))


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else (crc << 1)
            crc &= 0xFFFFFFFF
    return crc


def ogg_page(flags, granule, sequence, packets_lacing, body, serial=77):
    header = (b"OggS\0" + bytes([flags]) + struct.pack("<qIII", granule, serial, sequence, 0) +
              bytes([len(packets_lacing)]) + bytes(packets_lacing))
    crc = ogg_crc(header + body)
    return header[:22] + struct.pack("<I", crc) + header[26:] + body


def lacing(size):
    return [255] * (size // 255) + [size % 255]


def ogg_vorbis(comment, audio_pages=3):
    ident = (b"\x01vorbis" + struct.pack("<IBIiii", 0, 2, 44100, 0, 128000, 0) + b"\xb8\x01")
    setup = b"\x05vorbis" + bytes(range(256)) * 2
    out = ogg_page(2, 0, 0, lacing(len(ident)), ident)
    # Comment and setup on as many pages of at most 255 lacing values as they need.
    segments = [(n, comment, i * 255) for i, n in enumerate(lacing(len(comment)))]
    segments += [(n, setup, i * 255) for i, n in enumerate(lacing(len(setup)))]
    sequence = 1
    for first in range(0, len(segments), 255):
        chunk = segments[first:first + 255]
        body = b"".join(packet[at:at + n] for n, packet, at in chunk)
        ends = any(n < 255 for n, _, _ in chunk)
        out += ogg_page(1 if chunk[0][2] > 0 else 0, 0 if ends else -1, sequence, [n for n, _, _ in chunk], body)
        sequence += 1
    for i in range(audio_pages):
        packet = bytes([i]) * (100 + i)
        out += ogg_page(4 if i + 1 == audio_pages else 0, 1024 * (i + 1), sequence + i, lacing(len(packet)), packet)
    return out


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
    # The repairs: the first byte picks them (1 leading, 2 trailing, 4 VBR header, 8 damaged frames, 16 tags).
    for pick in (0x1F, 0x04, 0x08):
        put("mpeg_repair", "cbr_%02x" % pick, bytes([pick]) + mpeg_frames(4))
        put("mpeg_repair", "xing_id3v1_%02x" % pick,
            bytes([pick]) + mpeg_frames(4, xing=True) + id3v1(b"T", b"A", b"B", b"2000", b"", 1, 0))
        put("mpeg_repair", "garbage_between_%02x" % pick, bytes([pick]) + mpeg_frames(2) + b"junk" * 8 + mpeg_frames(2))

    # A whole file for the audio file object: tags at both ends around a few frames.
    v2 = id3v2_tag(3, id3v2_frame23(b"TIT2", b"\x00Title") + id3v2_frame23(b"TRCK", b"\x003/9"))
    v1 = id3v1(b"T1", b"A1", b"B1", b"1999", b"c", 4, 12)
    ape = ape_tag([ape_item(b"Artist", b"Ape artist"), ape_item(b"REPLAYGAIN_TRACK_GAIN", b"-6.5 dB")])
    lyr = lyrics3([(b"IND", b"100"), (b"LYR", b"la la"), (b"EAR", b"Ly artist")])
    put("audiofile", "all_tags", v2 + mpeg_frames(3, xing=True) + ape + lyr + v1)
    put("audiofile", "lyrics_v1", mpeg_frames(2) + lyr + v1)
    put("audiofile", "ape_only", v2 + mpeg_frames(2) + ape)

    # ASF: every attribute object and value type, pictures and user text, and a bare header.
    picture = struct.pack("<BI", 3, 80) + wide("image/jpeg") + wide("front") + b"\xff\xd8\xff\xe0" + b"j" * 76
    put("asf", "all_objects", asf_file([asf_content(["Title", "Author", "", None, None]),
                                        asf_descriptors([("WM/AlbumTitle", 0, wide("Album")),
                                                         ("WM/TrackNumber", 3, struct.pack("<I", 7)),
                                                         ("IsVBR", 2, struct.pack("<I", 1)),
                                                         ("WM/EncodingTime", 4, struct.pack("<Q", 5)),
                                                         ("WM/Word", 5, struct.pack("<H", 9)),
                                                         ("WM/Picture", 1, picture),
                                                         ("WM/Text", 1, wide("Mood") + wide("calm"))])] +
                                       asf_basics(asf_metadata("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA",
                                                               [(0, 1, "DeviceConformanceTemplate", 0, wide("L1"))]) +
                                                  asf_metadata("44231C94-9498-49D1-A141-1D134E457054",
                                                               [(0, 0, "WM/MediaClassPrimaryID", 6, b"\x12" * 16),
                                                                (1, 0, "Author", 0, wide("Second"))]) +
                                                  asf_object("1806D474-CADF-4509-A4BA-9AABCB96AAE8", b"\0" * 16))))
    put("asf", "basic", asf_file(asf_basics()))
    put("asf", "content_only", asf_file([asf_content([None, "A", None, "Comment", "R"])] + asf_basics()[:1]))

    items = (atom(b"\xa9nam", data_atom(1, b"Title")) + atom(b"\xa9ART", data_atom(1, b"One") + data_atom(1, b"Two")) +
             atom(b"trkn", data_atom(0, struct.pack(">HHHH", 0, 3, 12, 0))) +
             atom(b"disk", data_atom(0, struct.pack(">HHH", 0, 1, 2))) +
             atom(b"tmpo", data_atom(21, struct.pack(">H", 120))) + atom(b"gnre", data_atom(0, struct.pack(">H", 18))) +
             atom(b"rati", data_atom(0, struct.pack(">H", 3))) + atom(b"cpil", data_atom(21, b"\1")) +
             atom(b"m2ra", data_atom(1, b"a@b=196;Default=255")) +
             atom(b"covr", data_atom(13, b"\xff\xd8\xff\xe0\0\x10JFIF" + b"j" * 20) + data_atom(14, tiny_png)) +
             atom(b"----", full_atom(b"mean", b"com.apple.iTunes") + full_atom(b"name", b"MusicBrainz Album Id") +
                  data_atom(1, b"id")) +
             atom(b"stik", data_atom(21, b"\1")))
    put("m4a", "movie_first", mp4_file(items))
    put("m4a", "movie_last_two_tracks", mp4_file(items, movie_first=False, tracks=2))
    put("m4a", "co64_large", mp4_file(items, co64=True, large=True))
    put("m4a", "stream_written", mp4_file(b"", movie_first=False, headers=True))
    put("m4a", "fragmented", mp4_file(b"") + atom(b"moof", full_atom(b"mfhd", struct.pack(">I", 1))))
    comments = vorbis_list(b"reference libFLAC 1.4.2", [b"TITLE=Song", b"artist=A", b"ARTIST=B",
                                                        b"TRACKNUMBER=3/12", b"M2_RATING=a=204;51",
                                                        b"RATING=4", b"M2_BAND_ORCH=O", b"no equals"])
    put("vorbis_comment", "list", comments)
    put("vorbis_comment", "picture", flac_picture(b"image/png", tiny_png))
    put("vorbis_comment", "error_count", vorbis_list(b"v", []) [:-4] + struct.pack("<I", 20000))

    frames = b"\xff\xf8" + bytes(range(200))
    put("flac", "plain", b"fLaC" + flac_block(0, STREAMINFO) + flac_block(4, comments) +
        flac_block(3, b"\0" * 18) + flac_block(1, b"\0" * 64, True) + frames)
    put("flac", "picture_first", b"fLaC" + flac_block(6, flac_picture(b"image/png", tiny_png)) +
        flac_block(0, STREAMINFO) + flac_block(4, comments, True) + frames)
    put("flac", "id3v2_id3v1", id3v2_tag(3, id3v2_frame23(b"TIT2", b"\x00T")) + b"fLaC" +
        flac_block(0, STREAMINFO, True) + frames + id3v1(b"T", b"A", b"B", b"2000", b"", 1, 0))

    ogg_comment = b"\x03vorbis" + comments + b"\x01"
    put("ogg", "plain", ogg_vorbis(ogg_comment))
    put("ogg", "grow", ogg_vorbis(ogg_comment) + b"\x01")  # a last byte 1: comments over several pages
    put("ogg", "long_comment", ogg_vorbis(b"\x03vorbis" + vorbis_list(b"v", [b"LYRICS=" + b"l" * 70000]) + b"\x01"))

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
