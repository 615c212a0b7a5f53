#!/usr/bin/env python3
"""Writes the seed inputs of dbf_table_fuzz: small tables laid out as docs/database.md
describes (dBase III with a memo, FoxPro with a memo, Visual FoxPro binary fields), with an
index file on their first field, packed as the target reads its input."""
import struct
import sys
from pathlib import Path


def dbf(version, fields, records, memo_pointer=None):
    """fields: (name, type, len, dec); records: lists of raw field bytes."""
    rec_len = 1 + sum(f[2] for f in fields)
    hdr_len = 32 + 32 * len(fields) + 1
    out = bytearray(struct.pack('<BBBBIHH', version, 126, 12, 13, len(records), hdr_len, rec_len))
    out += bytes(17) + b'\x02' + bytes(2)
    for name, typ, length, dec in fields:
        out += name.encode().ljust(11, b'\0') + typ.encode() + bytes(4) + bytes([length, dec]) + bytes(14)
    out += b'\r'
    for rec in records:
        out += b' ' + b''.join(rec)
    out += b'\x1a'
    return bytes(out)


def ntx(key_fields, key_len, entries):
    out = bytearray(b'XBNTX1\0\0' + struct.pack('<IIII', 1, key_len, len(entries), len(key_fields)) + bytes(8))
    for name in key_fields:
        out += name.encode().ljust(11, b'\0')
    for key, recno in sorted(entries):
        out += key + struct.pack('<I', recno)
    h = 2166136261
    for b in out:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return bytes(out + struct.pack('<I', h))


def pack(flags, table, index=b'', memo=b''):
    return bytes([flags]) + struct.pack('<H', len(table)) + table + struct.pack('<H', len(index)) + index + memo


def dbase3_memo(texts):
    blocks = [bytes(512)]
    for t in texts:
        data = t + b'\x1a\x1a'
        data += bytes(-len(data) % 512)
        blocks.append(data)
    head = bytearray(blocks[0])
    head[0:4] = struct.pack('<I', sum(len(b) // 512 for b in blocks))
    blocks[0] = bytes(head)
    return b''.join(blocks)


def fox_memo(texts, block=64):
    body = bytearray()
    next_block = 512 // block
    for t in texts:
        data = struct.pack('>II', 1, len(t)) + t
        data += bytes(-len(data) % block)
        body += data
        next_block += len(data) // block
    head = bytearray(512)
    head[0:4] = struct.pack('>I', next_block)
    head[6:8] = struct.pack('>H', block)
    return bytes(head) + bytes(body)


def main(out):
    out = Path(out)
    out.mkdir(parents=True, exist_ok=True)
    cust = [('NAME', 'C', 10, 0), ('AMOUNT', 'N', 8, 2), ('BORN', 'D', 8, 0), ('ACTIVE', 'L', 1, 0)]
    rows = [[b'Meier     ', b'  123.45', b'19700131', b'T'],
            [b'Huber     ', b'   -7.50', b'        ', b'F'],
            [b'Abel      ', b'    0.00', b'20261213', b'?']]
    table = dbf(0x03, cust, rows)
    keys = [(r[0], i + 1) for i, r in enumerate(rows)]
    (out / 'customers').write_bytes(pack(0, table))
    (out / 'customers-index').write_bytes(pack(1, table, ntx(['NAME'], 10, keys)))
    (out / 'customers-shared-seek').write_bytes(pack(4 | 16, table, ntx(['NAME'], 10, keys), b'Hu'))
    (out / 'empty-table').write_bytes(pack(0, dbf(0x03, cust, [])))
    memo_fields = [('ID', 'N', 4, 0), ('NOTE', 'M', 10, 0)]
    (out / 'dbase3-memo').write_bytes(pack(2, dbf(0x83, memo_fields, [[b'   1', b'         1'], [b'   2', b'          ']]),
                                           b'', dbase3_memo([b'first note'])))
    (out / 'foxpro-memo').write_bytes(pack(2, dbf(0xF5, memo_fields, [[b'   1', b'         8'], [b'   2', b'         9']]),
                                           b'', fox_memo([b'fox note', b'second'])))
    vfp = [('I', 'I', 4, 0), ('B', 'B', 8, 2), ('Y', 'Y', 8, 4), ('T', 'T', 8, 0)]
    (out / 'visual-foxpro-binary').write_bytes(pack(10, dbf(0x30, vfp, [[struct.pack('<i', -5), struct.pack('<d', 2.5),
                                                                       struct.pack('<q', 12345), struct.pack('<ii', 2461023, 3600000)]])))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent / 'corpus' / 'dbf_table_fuzz')
