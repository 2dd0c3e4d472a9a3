"""Reads what the package check needs from Windows (PE) and Linux (ELF) programs."""

import struct

from case_report import Failure, check

RESOURCE_VERSION = 16
RESOURCE_MANIFEST = 24
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class PeImage:
    """The headers, sections, imports and resources of a PE file."""

    def __init__(self, data):
        self.data = data
        check(data[:2] == b"MZ", "no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        check(data[pe:pe + 4] == b"PE\0\0", "no PE signature")
        (self.machine, sections, self.time_stamp, self.symbol_table, self.symbols, optional_size,
         _) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        check(self.magic == 0x10B, "optional header magic %#x, not PE32" % self.magic)
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        count = struct.unpack_from("<I", data, optional + 92)[0]
        self.directories = [struct.unpack_from("<II", data, optional + 96 + 8 * i) for i in range(count)]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<8sIIII", data, table + 40 * i) for i in range(sections)]

    def section_names(self):
        """The names of the sections; a name longer than eight bytes, "/4", is read from the string
        table behind the symbols."""
        strings = self.symbol_table + 18 * self.symbols
        names = []
        for name, _, _, _, _ in self.sections:
            name = name.rstrip(b"\0")
            if name.startswith(b"/") and self.symbol_table:
                start = strings + int(name[1:])
                name = self.data[start:self.data.index(b"\0", start)]
            names.append(name.decode("ascii", "replace"))
        return names

    def offset(self, rva):
        for _, virtual_size, address, raw_size, raw_offset in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return rva - address + raw_offset
        raise Failure("address %#x lies in no section" % rva)

    def directory(self, index):
        """(file offset, size) of a data directory, or None when it is empty."""
        if index >= len(self.directories) or self.directories[index][0] == 0:
            return None
        rva, size = self.directories[index]
        return self.offset(rva), size

    def imports(self):
        """The names of the DLLs the program imports."""
        dlls = []
        entry = self.directory(1)
        descriptor = entry[0] if entry else None
        while descriptor is not None:
            fields = struct.unpack_from("<IIIII", self.data, descriptor)
            if not any(fields):
                break
            start = self.offset(fields[3])
            dlls.append(self.data[start:self.data.index(b"\0", start)].decode("ascii"))
            descriptor += 20
        return dlls

    def resources(self):
        """{(type, name): bytes} of the resources with numeric IDs, any language."""
        entry = self.directory(2)
        check(entry is not None, "no resources")
        base = entry[0]
        found = {}

        def entries(offset):
            named, numbered = struct.unpack_from("<HH", self.data, base + offset + 12)
            for i in range(named + numbered):
                yield struct.unpack_from("<II", self.data, base + offset + 16 + 8 * i)

        for type_id, type_at in entries(0):
            for name_id, name_at in entries(type_at & 0x7FFFFFFF):
                for _, language_at in entries(name_at & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, base + language_at)
                    start = self.offset(rva)
                    found[(type_id, name_id)] = self.data[start:start + size]
        return found


def version_block(data, at=0):
    """One block of a VS_VERSIONINFO tree: (key, value, children, end).

    A text value comes back as str, a binary one as bytes."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    if kind == 1:
        value = data[position:position + 2 * value_length].decode("utf-16-le").rstrip("\0")
        position += 2 * value_length
    else:
        value = data[position:position + value_length]
        position += value_length
    children = []
    position = (position + 3) & ~3
    while position < end:
        child = version_block(data, position)
        children.append(child)
        position = (child[3] + 3) & ~3
    return key, value, children, end


def version_info(data):
    """(file version, product version, {string name: value}) of a version resource."""
    key, fixed, children, _ = version_block(data)
    check(key == "VS_VERSION_INFO", "version resource key %r" % key)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed)
    check(signature == FIXED_FILE_INFO_SIGNATURE, "fixed file information signature %#x" % signature)

    def dotted(ms, ls):
        return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for child_key, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for _, _, values, _ in tables:
                strings.update((name, value) for name, value, _, _ in values)
    return dotted(file_ms, file_ls), dotted(product_ms, product_ls), strings


def elf_section_names(data):
    """The section names of a 64-bit little-endian ELF file."""
    check(data[:4] == b"\x7fELF", "not an ELF file")
    check(data[4:6] == b"\x02\x01", "not a 64-bit little-endian ELF file")
    offset, = struct.unpack_from("<Q", data, 0x28)
    entry_size, count, names_index = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQ", data, offset + entry_size * i) for i in range(count)]
    names_at = headers[names_index][4] if headers else 0
    return [data[names_at + name:data.index(b"\0", names_at + name)].decode("ascii", "replace")
            for name, _, _, _, _, _ in headers]
