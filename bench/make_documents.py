#!/usr/bin/python3
# Writes the documents that bench/containers.sh times, into the folder named first: a mailbox of
# 10,000 messages, a PDF file of 1,000 pages, a web archive of about 100 MB, gzipped record by
# record, and a message of 400,000 nested parts. Each holds links that a plain text search of its decoded form finds too, so that every
# tool's matches can be compared. Needs Debian's python3 with python3-cairo.
import gzip
import os
import random
import sys

import cairo

WORDS = 'alpha beta gamma delta lorem ipsum dolor sit amet value'.split()


def text(rng, count):
    return ' '.join(rng.choice(WORDS) for _ in range(count))


def mailbox(path, rng):
    with open(path, 'wb') as out:
        for number in range(10000):
            body = '\n'.join('%s http://m%d.example/p%d %s' % (text(rng, 6), number, line, text(rng, 6))
                             for line in range(20))
            out.write(('From sender@example.org Mon Jan  1 00:00:00 2024\nFrom: s@example.org\n'
                       'To: r@example.org\nSubject: message %d\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\n%s\n\n'
                       % (number, body)).encode())


def pdf(path, rng):
    surface = cairo.PDFSurface(path, 595, 842)
    context = cairo.Context(surface)
    context.set_font_size(10)
    for page in range(1000):
        for line in range(40):
            context.move_to(40, 40 + line * 19)
            context.show_text('%s http://p%d.example/l%d %s' % (text(rng, 4), page, line, text(rng, 4)))
        context.show_page()
    surface.finish()


def record(uri, block):
    head = ('WARC/1.1\r\nWARC-Type: response\r\nWARC-Target-URI: %s\r\n'
            'Content-Type: application/http; msgtype=response\r\nContent-Length: %d\r\n\r\n' % (uri, len(block)))
    return head.encode() + block + b'\r\n\r\n'


def web_archive(path, rng):
    written = 0
    number = 0
    with open(path, 'wb') as out:
        while written < 100 * 1000 * 1000:
            body = '\n'.join('<p>%s <a href="http://w%d.example/l%d">x</a> %s</p>' % (text(rng, 8), number, line,
                                                                                       text(rng, 8))
                             for line in range(100)).encode()
            block = b'HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n' % len(body) + body
            data = record('https://w%d.example/' % number, block)
            out.write(gzip.compress(data, 6))
            written += len(data)
            number += 1


def nested_message(path, depth=400000):
    """A message of depth nested multiparts (about 23 MB), its one link in the innermost part."""
    with open(path, 'wb') as out:
        out.write(b'From: a@example.org\nTo: b@example.org\nSubject: deep\nMIME-Version: 1.0\n')
        for level in range(depth):
            out.write(b'Content-Type: multipart/mixed; boundary="b%d"\n\n--b%d\n' % (level, level))
        out.write(b'Content-Type: text/plain\n\nhttp://innermost.example/part\n')


if __name__ == '__main__':
    folder = sys.argv[1]
    rng = random.Random(1)
    mailbox(os.path.join(folder, 'messages.mbox'), rng)
    pdf(os.path.join(folder, 'pages.pdf'), rng)
    web_archive(os.path.join(folder, 'site.warc.gz'), rng)
    nested_message(os.path.join(folder, 'nested.eml'))
