#!/usr/bin/env python3
"""Random Markdown documents that mix containers, inline constructs and limits, for differential
testing of the Markdown layer against a reference parser (see build/tools/mdast-dump).

Usage: gen_markdown_mixes.py SEED COUNT [--kind KIND] [--corpus FILE.jsonl] > documents.jsonl

Each output line is {"text": ...}. Kinds (default: a mix of all):
  lines     line by line: each line continues, drops or opens containers (block quotes, list
            items of every marker, indentation of spaces and tabs), then starts a leaf or
            continues text; lazy lines, blank lines and every line ending style
  blocks    nested containers holding whole constructs: fences, HTML blocks of every kind,
            definitions over several lines, setext and ATX headings, indented code, breaks
  inline    paragraphs dense in emphasis runs beside Unicode punctuation and spaces, code
            spans, links, images, references, autolinks, inline HTML, entities and escapes
  limits    constructs at their limits: label lengths near 999, parenthesis depth near 32,
            nine and ten digit list numbers, heading levels 6 and 7, indentation 3 and 4,
            fence lengths, long emphasis runs
  splice    documents of the other kinds cut into pieces and put back inside containers
  grid      two to five short lines, each one of a few container prefixes (quotes, items of
            each marker, indentation, tabs) before one of a few line starts (text, underlines,
            fences, HTML openers and closers, definitions, headings, breaks, blank): every
            way that containers open, continue, turn lazy and close around small leaves
  igrid     two to four lines of a few container prefixes before runs of inline tokens
            (emphasis runs, brackets, backticks, angle brackets, escapes, references, Unicode
            punctuation and spaces): inline constructs across container lines
  mutate    (with --corpus) a corpus document's lines, some put inside containers or made lazy,
            then a few bytes replaced, inserted or removed with the syntax's own characters
  bom       a leading byte order mark (U+FEFF) before a document of another kind, or before a
            first line of container markers and a leaf start over every mix of spaces and tabs
            (their columns count from the text's first byte), then a few more lines
  html      tag forms at line starts: the names of each HTML block kind and other names, open,
            self-closing (with and without a space or attributes) and closing, with trailing
            whitespace and each line ending, inside containers, after paragraphs and lazy lines
With --corpus FILE.jsonl (documents as {"text": ...}), the mix takes in mutate.
The same SEED, COUNT and corpus give the same documents.
"""
import json
import random
import sys

PUNCT = ['.', ',', '!', '?', '"', "'", '(', ')', '[', ']', '-', ':', ';', '/', '\\', '`', '<', '>',
         '#', '&', '~', '|', '=', '+', '$', '%', '^', '{', '}', '@',
         '«', '»', '“', '”', '‘', '’', '—', '–', '…', '、', '。', '「', '」', '¡', '¿', '§', '€',
         '→', '−']
LETTERS = ['a', 'b', 'c', 'x', 'Foo', 'bar', 'é', 'ß', 'İ', 'ǅ', 'Ω', 'ﬀ', 'ẞ', '本', '😀', '1',
           '42', 'ǈ', 'σ', 'Σ', 'ς']
SPACES = [' ', ' ', '  ', '\t', '\u00a0', '\u3000', '   ', ' \t']
EOLS = ['\n'] * 12 + ['\r\n'] * 2 + ['\r']
LIST_MARKERS = ['-', '*', '+', '1.', '1)', '2.', '0)', '01.', '001)', '10.', '123456789.',
                '1234567890.', '3)']
HTML_OPENERS = ['<pre>', '<pre', '<script>', '<style type="x">', '<textarea>', '<!-- c',
                '<!-->', '<!--', '<?php', '<?', '<!DOCTYPE html>', '<!X', '<![CDATA[ x',
                '<![CDATA[', '<div>', '<div', '<table>', '</div>', '<custom-tag a="b">',
                '<x-y/>', '<a href="u">', '</a>', '<p', '<DIV class=x>', '<section', '<b>']
HTML_CLOSERS = ['</pre>', '</script>', '</style>', '</textarea>', '-->', '?>', '>', ']]>',
                ']]]>', '</PRE>', 'x -->']


SYNTAX = ['*', '_', '`', '~', '[', ']', '(', ')', '<', '>', '!', '\\', '#', '-', '=', '+', ':',
          '"', "'", ' ', ' ', '\t', '\n', '\n', '\r', '1.', '&', ';', '|', 'a', 'é', '    ']


class Gen:
    def __init__(self, rng, corpus=None):
        self.r = rng
        self.corpus = corpus or []

    def pick(self, seq):
        return seq[self.r.randrange(len(seq))]

    def chance(self, p):
        return self.r.random() < p

    # ---- inline ----

    def word(self):
        return self.pick(LETTERS) if self.chance(0.8) else self.pick(PUNCT)

    def emphasis_run(self):
        c = self.pick('*_')
        n = self.pick([1, 1, 1, 2, 2, 3, 4, 5, 6])
        return c * n

    def label(self):
        parts = []
        for _ in range(self.r.randint(1, 3)):
            parts.append(self.pick(['a', 'A', 'r1', 'R1', 'r', '1', 'ß', 'SS', 'ẞ', 'İ', 'i̇',
                                    'Foo', 'foo', 'σ', 'Σ', '\\]', '*', 'x y']))
        sep = self.pick(['', ' ', '  ', '\n', '\t', ' \n '])
        label = sep.join(parts)
        if self.chance(0.15):
            label = ' ' + label
        if self.chance(0.1):
            label = label + ' '
        return label

    def destination(self, depth_limit=3):
        kind = self.r.randrange(7)
        if kind == 0:
            return '<' + self.pick(['', 'u', 'a b', 'a>b', 'a\\>']) + '>'
        if kind == 1:
            d = self.r.randint(0, depth_limit)
            return 'u' + '(' * d + 'x' + ')' * d
        if kind == 2:
            return self.pick(['/u', 'http://a.b', '#', 'a\\(b', 'a(b', 'a)b', '%20', '&amp;'])
        if kind == 3:
            return ''
        return self.pick(['u', '/url', 'x.y', '()', '(a)', 'é'])

    def title(self):
        q = self.pick(['"', "'", '('])
        close = ')' if q == '(' else q
        inner = self.pick(['t', '', 'a b', 'a(b', '(', 'a\\"b', 'x\ny', '"', "'", ')'])
        return q + inner + (close if self.chance(0.9) else '')

    def link(self):
        text = self.inline(self.r.randint(0, 3), nested=True)
        bang = '!' if self.chance(0.2) else ''
        kind = self.r.randrange(5)
        if kind == 0:
            ws = self.pick(['', ' ', '\n', ' \t'])
            tail = '(' + ws + self.destination() + (self.pick([' ', '\n']) + self.title()
                                                    if self.chance(0.4) else '') + ws + ')'
        elif kind == 1:
            tail = '[' + self.label() + ']'
        elif kind == 2:
            tail = '[]'
        elif kind == 3:
            tail = ''
        else:
            tail = '(' + self.destination() + self.pick(['', ' ', ' "t'])
        return bang + '[' + (self.label() if self.chance(0.5) else text) + ']' + tail

    def inline_piece(self, nested=False):
        k = self.r.randrange(20)
        if k < 5:
            return self.word()
        if k < 9:
            return self.emphasis_run()
        if k == 9:
            n = self.pick([1, 1, 2, 3])
            return '`' * n + self.pick(['a', ' a ', '``', '', ' ', 'a`b']) + '`' * self.pick([n, n, n - 1 or 1, n + 1])
        if k == 10 and not nested:
            return self.link()
        if k == 11:
            return self.pick(['<http://a.b>', '<a@b.c>', '<mailto:a@b>', '<a>', '</a>', '<a b="c">',
                              '<!-- c -->', '<?x?>', '<![CDATA[x]]>', '<!X y>', '<![C', '<a/>',
                              '<a\nb>', '<1>', '<x:y>', '<http://a b>'])
        if k == 12:
            return self.pick(['&amp;', '&#123;', '&#x1F600;', '&bogus;', '&', '&#0;', '&nbsp;',
                              '&#99999999;', '&copy'])
        if k == 13:
            return '\\' + self.pick(PUNCT + ['a', ' ', ''])
        if k == 14:
            return self.pick(SPACES)
        if k == 15:
            return self.pick(PUNCT)
        if k == 16:
            return self.pick(['  \n', '\\\n', '\n', ' \n'])
        return self.word() + self.pick(SPACES)

    def inline(self, n, nested=False):
        return ''.join(self.inline_piece(nested) for _ in range(n))

    def text_line(self):
        s = self.inline(self.r.randint(1, 8))
        return s.replace('\n', ' ') if self.chance(0.7) else s

    # ---- leaves (lists of lines, without prefixes) ----

    def leaf(self):
        k = self.r.randrange(24)
        if k < 6:
            return [self.text_line() for _ in range(self.r.randint(1, 3))]
        if k == 6:
            return ['#' * self.r.randint(1, 7) + self.pick([' ', '\t', '', '  ']) +
                    self.text_line() + self.pick(['', ' #', ' ##', '#', ' # #', ' \\#'])]
        if k == 7:
            return [self.text_line(), self.pick(['=', '==', '-', '---', ' ===', '- -', '= =',
                                                 '--  ', '=\t'])]
        if k == 8:
            return [self.pick(['***', '---', '___', '- - -', ' * * *', '_ _ _ _', '**', '-- -',
                               '*-*'])]
        if k in (9, 10):
            c = self.pick(['`', '~'])
            n = self.pick([3, 3, 4, 5, 2])
            lines = [c * n + self.pick(['', 'py', ' x', '`', '~ `'])]
            for _ in range(self.r.randint(0, 3)):
                lines.append(self.pick(['code', '', '  x', '\tx', c * 3, '> q', '- i']))
            if self.chance(0.7):
                lines.append(c * self.pick([n, n + 1, n - 1 or 1, 3]) + self.pick(['', ' ', 'x']))
            return lines
        if k in (11, 12):
            lines = [self.pick(HTML_OPENERS) + self.pick(['', ' x', '>'])]
            for _ in range(self.r.randint(0, 2)):
                lines.append(self.pick(['x', '', 'a b', '  y']))
            if self.chance(0.6):
                lines.append(self.pick(HTML_CLOSERS))
            return lines
        if k in (13, 14, 15):
            return self.definition()
        if k == 16:
            return ['    ' + self.text_line() for _ in range(self.r.randint(1, 3))]
        if k == 17:
            return ['']
        if k == 18:
            return [self.pick(['[', '[]', '[ ]:', '[a]:', '[a]: ', '[]: u', '[a]:\n', '[a]: <>'])]
        return [self.text_line()]

    def definition(self):
        text = '[' + self.label() + ']:' + self.pick(['', ' ', '\n', ' \t']) + self.destination(36)
        if self.chance(0.5):
            text += self.pick([' ', '\n', '  ']) + self.title()
        text += self.pick(['', '', ' ', ' x'])
        return text.split('\n')

    # ---- documents ----

    def container_prefix(self):
        k = self.r.randrange(6)
        if k < 3:
            return self.pick(['>', '> ', '>\t', ' >', '  > '])
        return self.pick(['', ' ', '  ', '   ']) + self.pick(LIST_MARKERS) + self.pick([' ', ' ', '\t', '  ', '    ', '     '])

    def continuation_of(self, prefix):
        stripped = prefix.lstrip(' ')
        if stripped.startswith('>'):
            return self.pick([prefix, prefix, prefix, '>', '> ', ''])
        width = len(prefix.expandtabs(4))
        return self.pick([' ' * width, ' ' * width, '\t' * (width // 4) + ' ' * (width % 4),
                          ' ' * max(0, width - 1), ''])

    def lines_doc(self):
        lines = []
        stack = []  # (first-line prefix, continuation prefix)
        for _ in range(self.r.randint(1, 10)):
            r = self.r.random()
            if r < 0.25 and stack:
                stack.pop()
            elif r < 0.5 and len(stack) < 4:
                p = self.container_prefix()
                stack.append((p, None))
            leaf = self.leaf()
            for line in leaf:
                prefix = ''
                for j, (first, cont) in enumerate(stack):
                    if cont is None:
                        prefix += first
                        stack[j] = (first, self.continuation_of(first))
                    elif self.chance(0.9):
                        prefix += cont
                lines.append(prefix + line)
        return self.join(lines)

    def join(self, lines):
        eol = self.pick(EOLS)
        out = ''
        for i, line in enumerate(lines):
            out += line
            if i + 1 < len(lines):
                out += eol if self.chance(0.9) else self.pick(EOLS)
        if self.chance(0.5):
            out += eol
        return out

    def blocks_doc(self):
        def block(depth):
            if depth < 3 and self.chance(0.4):
                p = self.container_prefix()
                cont = self.continuation_of(p)
                inner = []
                for _ in range(self.r.randint(1, 3)):
                    inner += block(depth + 1)
                    if self.chance(0.3):
                        inner.append('')
                return [(p if i == 0 else cont) + line for i, line in enumerate(inner)]
            return self.leaf()
        lines = []
        for _ in range(self.r.randint(1, 5)):
            lines += block(0)
        return self.join(lines)

    def inline_doc(self):
        paragraphs = []
        for _ in range(self.r.randint(1, 3)):
            paragraphs.append(self.inline(self.r.randint(3, 25)))
            if self.chance(0.4):
                paragraphs.append('\n'.join(self.definition()))
        return self.pick(['\n\n', '\n', '\r\n\r\n']).join(paragraphs)

    def limits_doc(self):
        k = self.r.randrange(8)
        if k == 0:
            n = self.pick([997, 998, 999, 1000, 1001])
            label = 'a' * (n - 1) + self.pick(['b', ' ', '\n', 'é', '\t', ' \t', '\\]'])
            if self.chance(0.3):
                i = self.r.randrange(len(label))
                label = label[:i] + self.pick(['\t', '\n', '\n\t', '\n  ', '\r\n']) + label[i:]
            prefix = self.pick(['', '', '> ', '- ', '1.\t', '>\t', '  '])
            return prefix + '[' + label + ']: /u\n\n' + prefix + '[' + label + ']' + \
                self.pick(['', '[]', '[a]'])
        if k == 1:
            d = self.pick([31, 32, 33, 40])
            dest = '(' * d + 'a' + ')' * d
            return self.pick(['[a](', '[a]: ', '![a](']) + dest + self.pick([')', '', ' "t")']) + '\n\n[a]'
        if k == 2:
            return self.pick(['123456789', '1234567890', '0', '00', '999999999']) + \
                self.pick(['.', ')']) + ' a\n' + self.pick(['b', '2. c', '1. c'])
        if k == 3:
            return '#' * self.pick([6, 7]) + ' h\n' + self.text_line()
        if k == 4:
            n = self.r.randint(1, 30)
            return self.pick(['*', '_']) * n + 'a' + self.pick(['*', '_']) * self.r.randint(1, 30)
        if k == 5:
            return ' ' * self.r.randint(0, 5) + self.pick(['- a', '> a', '```', 'a', '<div>']) + \
                '\n' + ' ' * self.r.randint(0, 5) + self.pick(['b', '- c', '```'])
        if k == 6:
            depth = self.r.randint(1, 12)
            return ''.join(self.pick(['> ', '- ', '1. ', '>']) for _ in range(depth)) + \
                self.text_line() + '\n' + self.text_line()
        return '`' * self.r.randint(1, 5) + 'a' + '`' * self.r.randint(1, 5) + ' ' + \
            self.inline(5)

    def splice_doc(self):
        parts = [self.document(kind) for kind in
                 (self.pick(['lines', 'blocks', 'inline', 'limits']) for _ in range(2))]
        lines = '\n'.join(parts).split('\n')
        out = []
        prefix = ''
        for line in lines:
            if self.chance(0.2):
                prefix = self.pick(['', '> ', '- ', '  ', '1. ', '>> ', '> - ', '\t'])
            elif self.chance(0.1):
                prefix = ''  # a lazy line
            out.append(prefix + line)
            if prefix.strip() and prefix[0] != '>' and self.chance(0.5):
                prefix = ' ' * len(prefix.expandtabs(4))
        return self.join(out)

    GRID_PREFIXES = ['', '', '>', '> ', '- ', '* ', '+ ', '1. ', '1) ', '2. ', '  ', '   ', '\t',
                     '>>', '> - ', '- >', '- - ', '-\t', '1.\t', ' > ', '>\t']
    GRID_BODIES = ['a', 'b c', '-', '=', '--', '---', '~~~', '```', '<pre', '</pre>', '<!--', '-->',
                   '<div>', '<?', '?>', '<![CDATA[', ']]>', '[a]: b', '[a]:b "t"', '[a]', '[a\nb]',
                   '# h', '', '    code', '***', '* * *', '_a_', '**a', '> ', '1.', '-', '<a>',
                   '<x-y>', '\t', '  ']

    def grid_doc(self):
        lines = []
        for _ in range(self.r.randint(2, 5)):
            lines.append(self.pick(self.GRID_PREFIXES) + self.pick(self.GRID_BODIES))
        return self.join('\n'.join(lines).split('\n'))

    INLINE_TOKENS = ['*', '**', '_', '__', '***', 'a', 'b', ' ', '  ', '\t', '[', ']', '![', '](',
                     '(', ')', '`', '``', '<', '>', '\\', '&amp;', '&', '"', "'", '«', '»', '。',
                     '😀', '\u00a0', '[a]', '[A]', '[a][]', '<a>', '<!--', '-->', 'http://x',
                     '@', 'x@y.z', '.', '!', ':', '(u)', '"t"', '&#42;', '\\*', '<a@b>']

    def igrid_doc(self):
        text = '[a]: /u\n\n' if self.chance(0.5) else ''
        lines = []
        prefix = self.pick(self.GRID_PREFIXES)
        for _ in range(self.r.randint(1, 4)):
            if self.chance(0.3):
                prefix = self.pick(self.GRID_PREFIXES)
            tokens = ''.join(self.pick(self.INLINE_TOKENS) for _ in range(self.r.randint(1, 10)))
            lines.append(prefix + tokens)
        return text + self.join(lines)

    def mutate_doc(self):
        lines = self.pick(self.corpus).splitlines()
        if len(lines) > 12:
            start = self.r.randrange(len(lines) - 11)
            lines = lines[start:start + self.r.randint(1, 12)]
        prefix = ''
        out = []
        for line in lines:
            if self.chance(0.15):
                prefix = self.pick(['', '> ', '>', '- ', '* ', '  ', '1. ', '> > ', '>\t', '\t',
                                    ' - ', '1) > '])
            out.append((prefix if self.chance(0.85) else '') + line)
        text = self.join(out)
        for _ in range(self.r.randint(0, 4)):
            if not text:
                break
            i = self.r.randrange(len(text))
            k = self.r.randrange(3)
            if k == 0:
                text = text[:i] + self.pick(SYNTAX) + text[i + 1:]
            elif k == 1:
                text = text[:i] + self.pick(SYNTAX) + text[i:]
            else:
                text = text[:i] + text[i + self.r.randint(1, 3):]
        return text

    def whitespace(self, most=5):
        return ''.join(self.pick(' \t') for _ in range(self.r.randint(0, most)))

    BOM_MARKERS = ['>', '-', '*', '+', '1.', '1)', '10.', '01.', '0)', '123.']
    BOM_LEAVES = ['a', '*', '-', '+', '>', '1.', '10. i', ')', '```', '~~~', '# h', '#', '---',
                  '***', '===', '<div>', '<pre>', '<pre/>', '<!--', '[a]: b', '[a]', '\\a', '']

    def bom_doc(self):
        if self.chance(0.4):
            return '\ufeff' + self.document(self.pick(self.base_kinds()))
        first = self.whitespace()
        for _ in range(self.r.randint(0, 3)):
            first += self.pick(self.BOM_MARKERS) + self.whitespace()
        first += self.pick(self.BOM_LEAVES)
        if self.chance(0.3):
            first += self.whitespace(2) + self.pick(self.BOM_LEAVES)
        lines = [first]
        for _ in range(self.r.randint(0, 3)):
            if self.chance(0.5):
                lines.append(self.whitespace() + self.pick(self.BOM_LEAVES))
            else:
                lines.append(self.pick(self.GRID_PREFIXES) + self.pick(self.GRID_BODIES))
        return self.pick(['\ufeff', '\ufeff', '\ufeff', '\ufeff\ufeff']) + self.join(lines)

    HTML_NAMES = {
        'raw': ['pre', 'script', 'style', 'textarea', 'PRE', 'Script', 'sTyLe', 'TEXTAREA'],
        'basic': ['div', 'p', 'table', 'hr', 'h1', 'ul', 'DIV', 'section', 'details', 'td',
                  'summary', 'body', 'iframe', 'source'],
        'other': ['a', 'b', 'x-y', 'span', 'custom', 'scripts', 'pres', 'textareas', 'prex',
                  'divx', 'di', 'img', 'X1', 'em'],
    }
    HTML_SPECIAL = ['<!--', '<!-- c -->', '<!---->', '<!-->', '<!-', '<?', '<?x?>', '<!D', '<!x>',
                    '<![CDATA[', '<![CDATA[x]]>', '<![CD', '<!', '</', '<', '<1a>', '<-a>']

    def tag_form(self):
        if self.chance(0.15):
            return self.pick(self.HTML_SPECIAL)
        name = self.pick(self.HTML_NAMES[self.pick(['raw', 'raw', 'basic', 'other'])])
        attr = self.pick([' a', ' a=1', ' a="b"', " a='b'", '\ta', ' a=b/', ' 1=2', ''])
        form = self.pick(['<N', '<N>', '<N/>', '<N />', '<NA>', '<NA/>', '<NA />', '<N/ >',
                          '<N//>', '</N>', '</N >', '</N/>', '</NA>', '<N\t>', '<N/>x', '<N>x',
                          '<NA', '</N', '<N/', '<N >'])
        return form.replace('N', name).replace('A', attr)

    def html_line(self):
        k = self.r.randrange(10)
        if k < 5:
            return self.tag_form() + self.pick(['', '', ' ', '  ', '\t', ' \t', ' x'])
        if k == 5:
            return self.pick(HTML_CLOSERS + ['</pre> x', '</SCRIPT>', '</div>', '</x>'])
        if k == 6:
            return ''
        if k == 7:
            return self.pick(['    ', ' ', '   ', '\t']) + self.tag_form()
        return self.text_line()

    def html_doc(self):
        lines = []
        prefix = ''
        for _ in range(self.r.randint(1, 6)):
            r = self.r.random()
            if r < 0.25:
                prefix = self.pick(self.GRID_PREFIXES)
            elif r < 0.35:
                prefix = ''  # lazy after a container, or back at the top level
            elif prefix.strip() and prefix.lstrip(' ')[0] != '>' and self.chance(0.6):
                prefix = ' ' * len(prefix.expandtabs(4))
            if self.chance(0.3):
                lines.append(prefix + self.text_line())  # a paragraph the tag may interrupt
            lines.append(prefix + self.html_line())
        return self.join(lines)

    def base_kinds(self):
        kinds = ['lines', 'lines', 'blocks', 'blocks', 'inline', 'limits', 'splice', 'splice',
                 'grid', 'grid', 'igrid', 'igrid', 'html', 'html']
        if self.corpus:
            kinds += ['mutate'] * 4
        return kinds

    def document(self, kind=None):
        kind = kind or self.pick(self.base_kinds() + ['bom', 'bom'])
        return getattr(self, kind + '_doc')()


def main():
    args = sys.argv[1:]
    kind = None
    if '--kind' in args:
        i = args.index('--kind')
        kind = args[i + 1]
        del args[i:i + 2]
    corpus = []
    if '--corpus' in args:
        i = args.index('--corpus')
        with open(args[i + 1], encoding='utf-8') as f:
            corpus = [json.loads(line)['text'] for line in f]
        del args[i:i + 2]
    seed, count = int(args[0]), int(args[1])
    gen = Gen(random.Random(seed), corpus)
    out = sys.stdout
    for _ in range(count):
        out.write(json.dumps({'text': gen.document(kind)}, ensure_ascii=False) + '\n')


if __name__ == '__main__':
    main()
