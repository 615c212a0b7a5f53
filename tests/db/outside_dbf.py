#!/usr/bin/python3
"""Outside writer and readers of DBF tables for the memo tests: the Debian packages
python3-dbf (writes and reads dBase III, FoxPro, Visual FoxPro) and python3-dbfread.

  outside_dbf.py make KIND PATH            a table written by python3-dbf
  outside_dbf.py dump READER PATH          every record, one line each:
      <recno> <'*' deleted | '-'> then per field ' NAME=value', value one of
      s:<hex of the CP850 bytes>  n:<%.4f>  d:YYYYMMDD  t:YYYY-MM-DD hh:mm:ss.fff  l:T|F  nil
"""
import datetime
import decimal
import struct
import sys


def make(kind, path):
    import dbf
    long_text = ''.join(chr(ord('a') + i % 26) for i in range(1500))
    rows_plain = [
        ('Müller', 'Grüße aus Köln, ½ nicht', 12.5, datetime.date(1999, 12, 31), True),
        ('Leer', '', -0.25, None, False),
        ('Lang', long_text, 1234567.89, datetime.date(2024, 2, 29), True),
        ('Zeilen', 'erste Zeile\r\nzweite Zeile\r\n', 0, datetime.date(1900, 1, 1), False),
        ('Gelöscht', 'weg damit', 1, datetime.date(2000, 1, 1), True),
    ]
    if kind in ('db3', 'fp'):
        amount = 'N(12,2)' if kind == 'db3' else 'F(12,2)'
        t = dbf.Table(path, 'NAME C(20); NOTES M; AMOUNT %s; BORN D; OK L' % amount,
                      dbf_type=kind, codepage='cp850')
        t.open(dbf.READ_WRITE)
        for r in rows_plain:
            t.append(r)
        # an update to a longer and one to a shorter text, as other programs leave them
        with t[0] as rec:
            rec.notes = 'Grüße aus Köln, ½ nicht, und noch mehr Text dazu'
        with t[3] as rec:
            rec.notes = 'kurz'
        dbf.delete(t[4])
        t.close()
    elif kind == 'vfp':
        t = dbf.Table(path, 'NAME C(20) null; NOTES M null; COUNT I null; RATE B null; PRICE Y null; '
                      'STAMP T null; BORN D null; OK L null; AMOUNT N(10,2) null',
                      dbf_type='vfp', codepage='cp850')
        t.open(dbf.READ_WRITE)
        t.append(('Ärger', 'Memo mit ß und \x1a mitten drin', -42, 3.125, decimal.Decimal('12.3400'),
                  datetime.datetime(2024, 2, 29, 13, 45, 7, 123000), datetime.date(2020, 1, 2), True, 5.5))
        t.append(('Null', None, None, None, None, None, None, None, None))
        t.append(('Groß', long_text, 2147483646, -1e300, decimal.Decimal('-922337203685.4775'),
                  datetime.datetime(1, 1, 1, 0, 0, 0), datetime.date(9999, 12, 31), False, -99999.99))
        t.append(('Gelöscht', 'weg', 1, 1.0, decimal.Decimal('1'), datetime.datetime(2000, 1, 1, 23, 59, 59),
                  datetime.date(2000, 1, 1), True, 1))
        dbf.delete(t[3])
        t.close()
    else:
        raise SystemExit('unknown kind ' + kind)


def text(v):
    # Trailing blanks are left out: one reader keeps those of C fields, the other does not.
    return 's:' + v.rstrip(' ').encode('cp850').hex()


def value(v):
    if v is None:
        return 'nil'
    if isinstance(v, bool):
        return 'l:' + ('T' if v else 'F')
    if isinstance(v, (bytes, bytearray)):
        return 's:' + bytes(v).hex()
    if isinstance(v, str):
        return text(v)
    if isinstance(v, (int, float, decimal.Decimal)):
        return 'n:%.4f' % float(v)
    if isinstance(v, datetime.datetime):
        return 't:%04d-%02d-%02d %02d:%02d:%02d.%03d' % (v.year, v.month, v.day, v.hour, v.minute, v.second,
                                                        v.microsecond // 1000)
    if isinstance(v, datetime.date):
        return 'd:%04d%02d%02d' % (v.year, v.month, v.day)
    if hasattr(v, 'year'):  # the dates of python3-dbf
        return 'nil' if not v else 'd:%04d%02d%02d' % (v.year, v.month, v.day)
    if hasattr(v, '__bool__') and type(v).__name__ == 'Logical':
        return 'l:' + ('T' if v else 'F')
    raise SystemExit('cannot show %r' % (v,))


def layout(path):
    """Per record: its deleted flag and the bits of its null-flags field (0 without one)."""
    with open(path, 'rb') as f:
        data = f.read()
    count, hdr_len, rec_len = struct.unpack('<IHH', data[4:12])
    pos, offset, nulls = 32, 1, None
    while data[pos] != 0x0D:
        length = data[pos + 16]
        if data[pos + 11] == ord('0'):
            nulls = (offset, length)
        offset += length
        pos += 32
    out = []
    for i in range(count):
        rec = data[hdr_len + i * rec_len:hdr_len + (i + 1) * rec_len]
        bits = int.from_bytes(rec[nulls[0]:nulls[0] + nulls[1]], 'little') if nulls else 0
        out.append((rec[:1] == b'*', bits))
    return out


def dump(reader, path):
    out = []
    records = layout(path)
    if reader == 'dbf':
        import dbf
        t = dbf.Table(path, codepage='cp850')
        t.open(dbf.READ_ONLY)
        names = t.field_names
        for i, r in enumerate(t):
            vals = []
            for k, n in enumerate(names):
                v = r[n]
                kind = t.field_info(n)[0]
                if (v is None or v is dbf.Unknown) and not records[i][1] >> k & 1:
                    # A blank number or logical, not a null: the runtime reads 0 and false.
                    if kind in (ord('N'), ord('F'), ord('I'), ord('B'), ord('Y')):
                        v = 0
                    elif kind == ord('L'):
                        v = False
                if isinstance(v, str):
                    vals.append(text(v))
                elif type(v).__name__ == 'Logical' or v is dbf.Unknown:
                    vals.append('nil' if v is None or v is dbf.Unknown else 'l:' + ('T' if v else 'F'))
                else:
                    vals.append(value(v))
            out.append((i + 1, dbf.is_deleted(r), names, vals))
        t.close()
    else:
        from dbfread import DBF
        t = DBF(path, encoding='cp850', char_decode_errors='strict', ignore_missing_memofile=False, load=True)
        names = [f.name for f in t.fields if f.type != '0']
        memos = {f.name for f in t.fields if f.type == 'M'}
        live, dead = iter(t.records), iter(t.deleted)
        kinds = {f.name: f.type for f in t.fields}
        for i, (d, bits) in enumerate(records):
            r = next(dead) if d else next(live)
            vals = []
            for k, n in enumerate(names):
                v = r[n]
                if bits >> k & 1:
                    v = None  # null: python3-dbfread does not look at the null flags
                elif v is None and kinds[n] in 'NFIBY':
                    v = 0
                elif v is None and kinds[n] == 'L':
                    v = False
                if v is None and n in memos:
                    v = ''  # dbfread shows a memo field without a memo as None
                vals.append(value(v.decode('cp850') if isinstance(v, bytes) else v))
            out.append((i + 1, d, names, vals))
    for recno, d, names, vals in out:
        print('%d %s%s' % (recno, '*' if d else '-', ''.join(' %s=%s' % (n.upper(), v) for n, v in zip(names, vals))))


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2], sys.argv[3])
    else:
        dump(sys.argv[2], sys.argv[3])
