#!/usr/bin/env python3
"""Doxygen input filter for the public headers, which are commented with plain // comments
like the rest of the code. Line numbers stay as they are, so warnings point at the source.

- The comment at the top of a file describes the file.
- A comment standing before a declaration documents it (///). When it stands before a block
  of declarations with no blank line between them, it documents all of them: that is how
  the headers comment groups of accessors or constants (a member group, its
  documentation given to each member).
- A comment behind a declaration on the same line documents that member (///<).
- Comments inside function bodies and section rulers ("// ---- keys ----") stay comments.
- Protected members are left out: the reference is for code that uses the parts; deriving
  new parts is the toolkit's own business.
- Characters Doxygen would take for commands or HTML (\\ @ < > & #) are escaped outside
  `code` spans."""
import re
import sys

SCOPE = re.compile(r'\b(namespace|class|struct|union|enum)\b|extern\s+"C"')
ACCESS = re.compile(r'^(public|protected|private)\s*:')
LITERAL = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'')


def strip_literals(code):
    return LITERAL.sub(lambda m: '"' + ' ' * (len(m.group(0)) - 2) + '"', code)


def split_comment(line):
    """(code, comment text after //) for a // outside literals, else (line, None)."""
    at = strip_literals(line).find('//')
    if at < 0:
        return line, None
    return line[:at], line[at + 2:]


def escape(text):
    parts = re.split(r'(`[^`]*`)', text)
    for i in range(0, len(parts), 2):
        parts[i] = re.sub(r'([\\@<>&#])', r'\\\1', parts[i])
    return ''.join(parts)


def analyse(lines):
    """Per line: code, comment, stack of open braces before the line, and after it."""
    stack, statement, info = [], '', []
    for line in lines:
        code, comment = split_comment(line)
        before = list(stack)
        for ch in strip_literals(code):
            if ch == '{':
                m = SCOPE.search(statement)
                stack.append(m.group(1) or 'extern' if m else 'body')
                statement = ''
            elif ch == '}':
                if stack:
                    stack.pop()
                statement = ''
            elif ch == ';':
                statement = ''
            else:
                statement += ch
        if code.strip().startswith('#'):
            statement = ''
        info.append((code, comment, before, list(stack)))
    return info


def main():
    path = sys.argv[1]
    short_name = '/'.join(path.replace('\\', '/').split('/')[-2:])
    with open(path, encoding='utf-8', errors='replace') as f:
        lines = f.read().split('\n')
    info = analyse(lines)
    out = list(lines)
    prefix = [''] * len(lines)
    suffix = [''] * len(lines)
    at_top = True
    doc_block = False  # the previous line is part of a converted comment block
    protected_open = {}  # depth of a class whose protected section is open -> True

    def kind(i):
        code, comment, before, _ = info[i]
        if not code.strip():
            return 'comment' if comment is not None else 'blank'
        return 'code'

    for i, (code, comment, before, after) in enumerate(info):
        stripped = code.strip()
        in_body = 'body' in before
        depth = len(before)
        is_class = bool(before) and before[-1] in ('class', 'struct', 'union')

        # Protected sections of a class: hidden between @cond and @endcond.
        if is_class and ACCESS.match(stripped) and not in_body:
            if protected_open.pop(depth, False):
                prefix[i] += '/** @endcond */ '
            if stripped.startswith('protected'):
                suffix[i] += ' /** @cond PROTECTED */'
                protected_open[depth] = True
        if stripped.startswith('}') and protected_open.pop(depth, False):
            prefix[i] += '/** @endcond */ '

        if comment is None or comment.startswith('/') or comment.startswith('!'):
            if stripped:
                at_top = False
            doc_block = False
            continue
        ruler = re.match(r'\s*-{3,}', comment) is not None
        if not stripped:
            if at_top:
                # "@file folder/name.h" on the first line keeps the line numbers.
                head = '@file ' + short_name + ' ' if i == 0 or not doc_block else ''
                out[i] = code + '/// ' + head + escape(comment.lstrip())
                doc_block = True
            elif in_body or ruler:
                doc_block = False
            else:
                out[i] = code + '///' + escape(comment)
                doc_block = True
                # The last line of a comment block before two or more declarations.
                j = i + 1
                if j < len(info) and kind(j) == 'code' and info[j][2] == before and before and \
                        before[-1] != 'enum' and not ACCESS.match(info[j][0].strip()) and \
                        not info[j][0].strip().startswith(('#', '}', 'template')):
                    last, count = None, 0
                    while j < len(info) and kind(j) == 'code':
                        c = info[j][0].strip()
                        if ACCESS.match(c) or c.startswith('#') or (info[j][2] == before and c.startswith('}')):
                            break
                        if info[j][3] == before and (c.endswith(';') or c.endswith('}')):
                            count += 1
                            last = j
                        if len(info[j][3]) < len(before):
                            break
                        j += 1
                    # One declaration of several constants ("int kA = 1, kB = 2;") counts as several.
                    first_code = strip_literals(info[i + 1][0])
                    several = count == 1 and '=' in first_code and ',' in first_code and '(' not in first_code.split('=')[0]
                    if (count >= 2 or several) and last is not None:
                        prefix[i + 1] = '/**@{*/ ' + prefix[i + 1]
                        suffix[last] = ' /**@}*/' + suffix[last]
        else:
            at_top = False
            doc_block = False
            if not in_body and not stripped.startswith('#') and re.search(r'[;,]\s*$', code):
                out[i] = code + '///<' + escape(comment)
    for i in range(len(out)):
        line = out[i]
        if suffix[i]:
            code, comment = split_comment(line)
            line = (code.rstrip() + suffix[i] + (' //' + comment if comment is not None else '')) if comment is not None \
                else line + suffix[i]
        out[i] = prefix[i] + line
    sys.stdout.write('\n'.join(out))


if __name__ == '__main__':
    main()
