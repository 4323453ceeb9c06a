"""Files the stand-in serves: materials of several types, pictures, and the installer.

Every file is generated from its name, so its size and digests are the same on every run.
"""

import base64
import functools
import hashlib
import io
import struct
import zipfile
import zlib

BLOCK = 4 * 1024 * 1024


def etag(data):
    """The file identity text the client compares downloaded files with."""
    if len(data) <= BLOCK:
        digest = b"\x16" + hashlib.sha1(data).digest()
    else:
        blocks = b"".join(hashlib.sha1(data[i:i + BLOCK]).digest() for i in range(0, len(data), BLOCK))
        digest = b"\x96" + hashlib.sha1(blocks).digest()
    return base64.urlsafe_b64encode(digest).decode("ascii")


def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, seed):
    """A striped RGB picture whose colours follow the seed."""
    r, g, b = (seed * 53) % 200 + 40, (seed * 97) % 200 + 40, (seed * 31) % 200 + 40
    rows = []
    for y in range(height):
        shade = 30 if (y // 8) % 2 else 0
        pixel = bytes((min(255, r + shade), min(255, g + shade), min(255, b + shade)))
        rows.append(b"\x00" + pixel * width)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header)
            + _png_chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + _png_chunk(b"IEND", b""))


def jpeg():
    """A grey 8x8 baseline JPEG: one block whose coefficients are all zero."""
    quant = b"\xff\xdb\x00\x43\x00" + b"\x01" * 64
    frame = b"\xff\xc0\x00\x0b\x08\x00\x08\x00\x08\x01\x01\x11\x00"
    one_code = b"\x01" + b"\x00" * 15 + b"\x00"
    huffman = b"\xff\xc4\x00\x14\x00" + one_code + b"\xff\xc4\x00\x14\x10" + one_code
    scan = b"\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00"
    return b"\xff\xd8" + quant + frame + huffman + scan + b"\x3f" + b"\xff\xd9"


def pdf(title):
    """A one-page PDF with a line of text."""
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        None,
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    text = b"BT /F1 24 Tf 72 760 Td (" + title.encode("ascii") + b") Tj ET"
    objects[3] = b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream"
    out = io.BytesIO()
    out.write(b"%PDF-1.4\n")
    offsets = []
    for n, body in enumerate(objects, start=1):
        offsets.append(out.tell())
        out.write(b"%d 0 obj\n" % n + body + b"\nendobj\n")
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
    for offset in offsets:
        out.write(b"%010d 00000 n \n" % offset)
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref))
    return out.getvalue()


def office(kind, title):
    """A zip package laid out like an Office document, holding the title as its text."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr("[Content_Types].xml",
                         '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
                         'package/2006/content-types"/>')
        package.writestr("docProps/title.txt", title)
        package.writestr("%s/content.txt" % kind, (title + "\n") * 200)
    return out.getvalue()


@functools.lru_cache(maxsize=256)
def material_file(zyid, ext):
    title = "Olvix material %s" % zyid
    if ext == ".pdf":
        return pdf(title)
    if ext in (".pptx", ".docx", ".xlsx"):
        return office({".pptx": "ppt", ".docx": "word", ".xlsx": "xl"}[ext], title)
    if ext == ".jpg":
        return jpeg()
    if ext == ".mp4":
        # Large enough that a slow stream takes several seconds.
        head = b"\x00\x00\x00\x18ftypmp42\x00\x00\x00\x00mp42isom"
        seed = hashlib.sha256(zyid.encode("ascii")).digest()
        return head + (seed * (1536 * 1024 // len(seed)))
    if ext == ".txt":
        return ("《背影》选段\n我与父亲不相见已二年余了，我最不能忘记的是他的背影。\n%s\n" % zyid).encode("utf-8") * 40
    return ("<html><body>%s</body></html>" % title).encode("utf-8")


@functools.lru_cache(maxsize=512)
def face_picture(name):
    """A face picture; "<uid>_r<n>" names the n-th changed picture of the student."""
    uid, _, revision = name.partition("_r")
    seed = int(uid) if uid.isdigit() else len(uid)
    if revision.isdigit():
        seed += 7919 * int(revision)
    return png(64, 64, seed)


@functools.lru_cache(maxsize=512)
def exercise_picture(name):
    return png(120, 60, sum(name.encode("ascii", "replace")))


@functools.lru_cache(maxsize=1)
def installer():
    seed = hashlib.sha256(b"ClientSetup 2.1.0.8").digest()
    return b"MZ" + b"\x00" * 62 + seed * (300 * 1024 // len(seed))


CONTENT_TYPES = {
    ".pdf": "application/pdf",
    ".pptx": "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    ".docx": "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    ".xlsx": "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    ".jpg": "image/jpeg",
    ".png": "image/png",
    ".mp4": "video/mp4",
    ".txt": "text/plain; charset=utf-8",
    ".html": "text/html; charset=utf-8",
    ".exe": "application/x-msdownload",
}


def served_file(path):
    """(content type, bytes) of a path under /files/, or None."""
    parts = path.split("/")
    if len(parts) != 4 or parts[1] != "files":
        return None
    folder, name = parts[2], parts[3]
    dot = name.rfind(".")
    ext = name[dot:] if dot > 0 else ""
    if folder == "material" and dot > 0:
        return CONTENT_TYPES.get(ext, "application/octet-stream"), material_file(name[:dot], ext)
    if folder == "faces" and ext == ".png":
        return "image/png", face_picture(name[:dot])
    if folder == "images" and ext == ".png":
        return "image/png", exercise_picture(name[:dot])
    if folder == "update" and name == "ClientSetup.exe":
        return CONTENT_TYPES[".exe"], installer()
    return None
