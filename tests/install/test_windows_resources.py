"""The Windows version record, program icon and application manifest, read back the way Windows reads them:
from the configured resource script compiled with MinGW's windres, or from a built executable.

Environment:
    TALVEX_RC       the configured resource script (build folder), compiled here
    TALVEX_ICO      the icon file it names
    TALVEX_WINDRES  the resource compiler (x86_64-w64-mingw32-windres)
    TALVEX_LICENSE  the licence, whose copyright line the record carries
    TALVEX_PE       instead of TALVEX_RC: a built talvex.exe whose resources are read; the tests skip
                    when it does not exist (scripts/build-windows.sh makes it)
    TALVEX_INSTALLER  the NSIS installer, whose icon and version record are read; skipped without it
"""

from __future__ import annotations

import os
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass, field
from pathlib import Path

RT_ICON = 3
RT_VERSION = 16
RT_GROUP_ICON = 14
RT_MANIFEST = 24
LANG_NEUTRAL = 0
LANG_ZH_CN = 0x0804
WINDOWS_ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
CODE_PAGE_UNICODE = 1200


def align4(offset: int) -> int:
    return (offset + 3) & ~3


def read_id(data: bytes, offset: int) -> tuple[int | str, int]:
    """A resource type or name: 0xFFFF and an ordinal, or a NUL-terminated UTF-16 string."""
    (first,) = struct.unpack_from("<H", data, offset)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, offset + 2)[0], offset + 4
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


@dataclass
class Resource:
    type: int | str
    name: int | str
    language: int
    data: bytes


def read_res(data: bytes) -> list[Resource]:
    """The entries of a .res file; the leading empty entry that marks the format is left out."""
    resources = []
    offset = 0
    while offset < len(data):
        data_size, header_size = struct.unpack_from("<II", data, offset)
        rtype, after = read_id(data, offset + 8)
        name, after = read_id(data, after)
        after = align4(after)
        _data_version, _flags, language = struct.unpack_from("<IHH", data, after)
        body = data[offset + header_size:offset + header_size + data_size]
        if not (rtype == 0 and data_size == 0):
            resources.append(Resource(rtype, name, language, body))
        offset = align4(offset + header_size + data_size)
    return resources


def read_pe_resources(data: bytes) -> list[Resource]:
    """The resources of a PE executable: its resource directory's tree of type, name and language."""
    if data[:2] != b"MZ":
        raise AssertionError("not an executable")
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise AssertionError("no PE header")
    _machine, section_count, _time, _symbols, _count, optional_size, _traits = struct.unpack_from("<HHIIIHH", data,
                                                                                              pe + 4)
    optional = pe + 24
    (magic,) = struct.unpack_from("<H", data, optional)
    directories = optional + (112 if magic == 0x20B else 96)  # PE32+ or PE32
    resource_rva, _resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    sections = []
    for i in range(section_count):
        virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, optional + optional_size + 40 * i + 8)
        sections.append((rva, max(virtual_size, raw_size), raw_offset))

    def offset_of(rva: int) -> int:
        for start, size, raw in sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise AssertionError(f"RVA {rva:#x} is in no section")

    base = offset_of(resource_rva)

    def entries(directory: int) -> list[tuple[int | str, int]]:
        named, numbered = struct.unpack_from("<HH", data, base + directory + 12)
        found = []
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            if name & 0x80000000:
                (length,) = struct.unpack_from("<H", data, base + (name & 0x7FFFFFFF))
                start = base + (name & 0x7FFFFFFF) + 2
                key: int | str = data[start:start + 2 * length].decode("utf-16-le")
            else:
                key = name
            found.append((key, target))
        return found

    resources = []
    for rtype, names in entries(0):
        for name, languages in entries(names & 0x7FFFFFFF):
            for language, leaf in entries(languages & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                start = offset_of(rva)
                resources.append(Resource(rtype, name, int(language), data[start:start + size]))
    return resources


@dataclass
class Node:
    """One block of a version record: a key, its value and the blocks inside it."""
    key: str
    is_text: bool
    value: bytes
    children: list["Node"] = field(default_factory=list)

    def child(self, key: str) -> "Node":
        matches = [c for c in self.children if c.key == key]
        if len(matches) != 1:
            raise AssertionError(f"{len(matches)} blocks {key!r} in {self.key!r}: {[c.key for c in self.children]}")
        return matches[0]

    def text(self) -> str:
        return self.value.decode("utf-16-le").rstrip("\0")


def read_node(data: bytes, offset: int) -> tuple[Node, int]:
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while struct.unpack_from("<H", data, key_end)[0] != 0:
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    position = align4(key_end + 2)
    # A text value's length counts UTF-16 units, a binary one's bytes.
    value_bytes = value_length * 2 if value_type == 1 else value_length
    node = Node(key, value_type == 1, data[position:position + value_bytes])
    position = align4(position + value_bytes)
    while position < end:
        child, position = read_node(data, position)
        node.children.append(child)
        position = align4(position)
    return node, end


def read_ico(data: bytes) -> list[tuple[int, int, bytes]]:
    """(width, height, image data) of each picture in an .ico file."""
    _reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    assert kind == 1, "not an icon file"
    pictures = []
    for i in range(count):
        width, height, _colours, _reserved, _planes, _bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        pictures.append((width or 256, height or 256, data[offset:offset + size]))
    return pictures


def group_icon_sizes(group: bytes) -> list[tuple[int, int]]:
    _reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    assert kind == 1, "not an icon group"
    return [tuple(v or 256 for v in struct.unpack_from("<BB", group, 6 + 14 * i)) for i in range(count)]


def manifest_settings(text: bytes) -> dict[str, object]:
    """What Windows reads from an application manifest, by local element name."""
    root = ElementTree.fromstring(text)

    def local(tag: str) -> str:
        return tag.rsplit("}", 1)[-1]

    found: dict[str, object] = {"supportedOS": [], "dependencies": []}
    for element in root.iter():
        name = local(element.tag)
        if name == "requestedExecutionLevel":
            found["level"] = element.get("level")
            found["uiAccess"] = element.get("uiAccess")
        elif name == "supportedOS":
            found["supportedOS"].append(element.get("Id"))  # type: ignore[union-attr]
        elif name in ("dpiAware", "dpiAwareness"):
            found[name] = (element.text or "").strip()
        elif name == "dependentAssembly":
            for identity in element:
                found["dependencies"].append((identity.get("name"), identity.get("version")))  # type: ignore
    return found


class WindowsResourcesTest(unittest.TestCase):
    resources: list[Resource]
    source: str

    @classmethod
    def setUpClass(cls) -> None:
        pe = os.environ.get("TALVEX_PE")
        if pe is not None:
            if not os.path.isfile(pe):
                raise unittest.SkipTest(f"no Windows build ({pe}); run scripts/build-windows.sh")
            cls.source = pe
            cls.resources = read_pe_resources(Path(pe).read_bytes())
            return
        windres = os.environ.get("TALVEX_WINDRES") or "x86_64-w64-mingw32-windres"
        rc = os.environ["TALVEX_RC"]
        cls.source = rc
        with tempfile.TemporaryDirectory(prefix="talvex-rc-") as tmp:
            out = Path(tmp) / "talvex.res"
            # The host's C preprocessor: the script needs no Windows headers.
            result = subprocess.run([windres, "--preprocessor=cpp", "-i", rc, "-O", "res", "-o", str(out)],
                                    capture_output=True, text=True, timeout=60)
            if result.returncode != 0:
                raise AssertionError(f"windres failed ({result.returncode}): {result.stderr}")
            cls.resources = read_res(out.read_bytes())

    def of_type(self, rtype: int) -> list[Resource]:
        return [r for r in self.resources if r.type == rtype]

    def test_every_resource_is_chinese_prc_but_the_manifest(self) -> None:
        self.assertTrue(self.resources)
        self.assertEqual({hex(r.language) for r in self.resources if r.type != RT_MANIFEST}, {hex(LANG_ZH_CN)})
        self.assertEqual([(r.name, r.language) for r in self.of_type(RT_MANIFEST)], [(1, LANG_NEUTRAL)])

    def test_version_record(self) -> None:
        (record,) = self.of_type(RT_VERSION)
        self.assertEqual(record.name, 1)
        root, _ = read_node(record.data, 0)
        self.assertEqual(root.key, "VS_VERSION_INFO")

        (signature, _struct_version, file_ms, file_ls, product_ms, product_ls, _flags_mask, flags, os_,
         file_type, _subtype, _date_ms, _date_ls) = struct.unpack("<13I", root.value)
        self.assertEqual(signature, 0xFEEF04BD)
        self.assertEqual((file_ms >> 16, file_ms & 0xFFFF, file_ls), (2022, 601, 0))
        self.assertEqual((product_ms >> 16, product_ms & 0xFFFF, product_ls), (2022, 601, 0))
        self.assertEqual(flags, 0, "neither a debug nor a pre-release build")
        self.assertEqual(os_, 0x40004, "VOS_NT_WINDOWS32")
        self.assertEqual(file_type, 1, "VFT_APP")

        table = root.child("StringFileInfo").child(f"{LANG_ZH_CN:04x}{CODE_PAGE_UNICODE:04x}")
        strings = {c.key: c.text() for c in table.children}
        licence = Path(os.environ["TALVEX_LICENSE"]).read_text(encoding="utf-8")
        (copyright_line,) = [line for line in licence.splitlines() if line.startswith("Copyright ")]
        for key, value in {"FileVersion": "2022.601", "ProductVersion": "2022.601",
                           "ProductName": "Talvex", "OriginalFilename": "talvex.exe", "CompanyName": "quorvy",
                           "FileDescription": "Talvex 演讲倒计时器",
                           "LegalCopyright": copyright_line.replace("(c)", "©")}.items():
            self.assertEqual(strings.get(key), value, key)

        translation = root.child("VarFileInfo").child("Translation")
        self.assertFalse(translation.is_text)
        self.assertEqual(struct.unpack("<HH", translation.value), (LANG_ZH_CN, CODE_PAGE_UNICODE))

    def test_program_icon_holds_every_size_windows_asks_for(self) -> None:
        (group,) = self.of_type(RT_GROUP_ICON)
        self.assertEqual(group_icon_sizes(group.data), [(s, s) for s in WINDOWS_ICON_SIZES])
        icons = {r.name: r.data for r in self.of_type(RT_ICON)}
        for i, size in enumerate(WINDOWS_ICON_SIZES):
            _w, _h, _c, _r, _planes, bits, length, icon_id = struct.unpack_from("<BBBBHHIH", group.data, 6 + 14 * i)
            picture = icons[icon_id]
            with self.subTest(size=size):
                self.assertEqual((bits, length), (32, len(picture)))
                if size == 256:
                    self.assertEqual(picture[:8], PNG_SIGNATURE, "the 256-pixel picture is a PNG")
                    self.assertEqual(struct.unpack(">II", picture[16:24]), (256, 256))
                else:
                    header, width, height, _planes, bitcount = struct.unpack_from("<IiiHH", picture, 0)
                    # A bitmap's height counts its picture and its mask.
                    self.assertEqual((header, width, height, bitcount), (40, size, 2 * size, 32))
                    self.assertEqual(len(picture), 40 + size * size * 4 + (size + 31) // 32 * 4 * size)
                    alphas = picture[40 + 3:40 + size * size * 4:4]
                    self.assertTrue(0 in alphas and 255 in alphas, "a picture with see-through corners")

    def test_program_icon_is_the_panel_icon_file(self) -> None:
        ico = read_ico(Path(os.environ["TALVEX_ICO"]).read_bytes())
        (group,) = self.of_type(RT_GROUP_ICON)
        icons = {r.name: r.data for r in self.of_type(RT_ICON)}
        self.assertEqual(group_icon_sizes(group.data), [(w, h) for w, h, _ in ico])
        for i, (_width, _height, picture) in enumerate(ico):
            (icon_id,) = struct.unpack_from("<H", group.data, 6 + 14 * i + 12)
            self.assertEqual(icons[icon_id], picture, f"icon picture {i} differs from the .ico file")

    def test_manifest(self) -> None:
        (manifest,) = self.of_type(RT_MANIFEST)
        settings = manifest_settings(manifest.data)
        self.assertEqual((settings.get("level"), settings.get("uiAccess")), ("asInvoker", "false"))
        self.assertEqual(settings["supportedOS"], [WINDOWS_10_AND_11])
        # Qt asks for per-monitor awareness, version 2, at start; the manifest declares the same.
        self.assertEqual(settings.get("dpiAwareness"), "PerMonitorV2")
        self.assertEqual(settings.get("dpiAware"), "true/pm")
        self.assertEqual(settings["dependencies"], [("Microsoft.Windows.Common-Controls", "6.0.0.0")])


class WindowsInstallerResourcesTest(unittest.TestCase):
    """The installer carries the program's icon and a version record of its own, in both its languages."""

    def setUp(self) -> None:
        installer = os.environ.get("TALVEX_INSTALLER", "")
        if not os.path.isfile(installer):
            self.skipTest(f"no installer ({installer!r}); run scripts/build-windows.sh")
        self.resources = read_pe_resources(Path(installer).read_bytes())

    def test_icon_holds_every_size(self) -> None:
        (group,) = [r for r in self.resources if r.type == RT_GROUP_ICON]
        self.assertEqual(group_icon_sizes(group.data), [(s, s) for s in WINDOWS_ICON_SIZES])

    def test_version_record_in_english_and_chinese(self) -> None:
        licence = Path(os.environ["TALVEX_LICENSE"]).read_text(encoding="utf-8")
        (copyright_line,) = [line for line in licence.splitlines() if line.startswith("Copyright ")]
        tables = {}
        for record in (r for r in self.resources if r.type == RT_VERSION):
            root, _ = read_node(record.data, 0)
            for table in root.child("StringFileInfo").children:
                tables[table.key[:4]] = {c.key: c.text() for c in table.children}
        common = {"ProductName": "Talvex", "CompanyName": "quorvy", "FileVersion": "2022.601",
                  "ProductVersion": "2022.601", "LegalCopyright": copyright_line.replace("(c)", "©")}
        self.assertEqual(tables, {"0409": {**common, "FileDescription": "Talvex installer"},
                                  "0804": {**common, "FileDescription": "Talvex 安装程序"}})


if __name__ == "__main__":
    unittest.main()
