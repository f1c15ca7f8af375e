#!/usr/bin/env python3
"""Writes the seed corpus of the codec fuzzer: tiny WAV, AIFF and AIFC files,
each showing one feature or one kind of damage the reader must survive.
Run it from this folder; the files it writes are committed beside it. The
regression-* files are inputs the fuzzer once found failing, kept as they are."""

import math
import struct


def chunk(cid, payload, be=False, declared=None, pad=True):
    size = len(payload) if declared is None else declared
    head = cid + struct.pack('>I' if be else '<I', size)
    return head + payload + (b'\0' if pad and len(payload) % 2 else b'')


def riff(*chunks, form=b'WAVE'):
    body = form + b''.join(chunks)
    return b'RIFF' + struct.pack('<I', len(body)) + body


def form(kind, *chunks):
    body = kind + b''.join(chunks)
    return b'FORM' + struct.pack('>I', len(body)) + body


def fmt(code, channels, rate, bytes_, bits=None):
    bits = bits if bits is not None else bytes_ * 8
    return struct.pack('<HHIIHH', code, channels, rate, rate * bytes_ * channels, bytes_ * channels, bits)


def extensible(channels, rate, bytes_, valid, sub=1, mask=3):
    guid_tail = b'\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71'
    return fmt(0xFFFE, channels, rate, bytes_) + struct.pack('<HHI', 22, valid, mask) + struct.pack('<H', sub) + guid_tail


def sine(frames, channels, scale, pack):
    out = b''
    for f in range(frames):
        for c in range(channels):
            out += pack(round(scale * math.sin(2 * math.pi * (f + 3 * c) / 16)))
    return out


def le16(v): return struct.pack('<h', v)
def be16(v): return struct.pack('>h', v)


def cue(points):
    p = struct.pack('<I', len(points))
    for cid, pos, off in points:
        p += struct.pack('<II4sIII', cid, pos, b'data', 0, 0, off)
    return p


def smpl(loops, extra=b''):
    p = struct.pack('<9I', 0, 0, 22676, 60, 0, 0, 0, len(loops), len(extra))
    for start, end in loops:
        p += struct.pack('<6I', 0, 0, start, end, 0, 0)
    return p + extra


def adtl(*subs):
    return b'adtl' + b''.join(subs)


def ext80(rate):
    if rate == 0:
        return b'\0' * 10
    exp = 16383 + 63
    mant = rate
    # scale a whole or fractional rate into a 64-bit mantissa
    m, e = math.frexp(rate)
    mant = int(m * (1 << 64))
    exp = 16383 + e - 1
    return struct.pack('>HQ', exp, mant)


def comm(channels, frames, bits, rate, compression=None, name=b''):
    p = struct.pack('>HIH', channels, frames, bits) + ext80(rate)
    if compression is not None:
        p += compression + bytes([len(name)]) + name + (b'' if len(name) % 2 else b'\0')
    return p


def ssnd(data, offset=0):
    return struct.pack('>II', offset, 0) + b'\0' * offset + data


def mark(markers):
    p = struct.pack('>H', len(markers))
    for mid, pos, name in markers:
        p += struct.pack('>HI', mid, pos) + bytes([len(name)]) + name + (b'' if len(name) % 2 else b'\0')
    return p


def inst(begin, end, mode=1):
    return struct.pack('>BbBBBBhHHHHHH', 60, 0, 0, 127, 1, 127, 0, mode, begin, end, 0, 0, 0)


files = {}
pcm16 = sine(64, 2, 20000, le16)
files['wav-16-cue-smpl-labels.wav'] = riff(
    chunk(b'fmt ', fmt(1, 2, 44100, 2)),
    chunk(b'PEAK', b'\1\0\0\0' + b'\0' * 20),
    chunk(b'cue ', cue([(1, 10, 0), (2, 40, 20), (3, 0, 0)])),
    chunk(b'LIST', adtl(chunk(b'labl', struct.pack('<I', 1) + b'one\0'),
                        chunk(b'ltxt', struct.pack('<IIIHHHH', 1, 5, 0x72676E20, 0, 0, 0, 0)))),
    chunk(b'odd!', b'xyz'),
    chunk(b'smpl', smpl([(8, 15), (20, 10)], extra=b'\1\2\3\4\5\6\7\x08')),
    chunk(b'data', pcm16))
files['wav-ext-24in32-mono.wav'] = riff(
    chunk(b'fmt ', extensible(1, 48000, 4, 24, mask=4)),
    chunk(b'fact', struct.pack('<I', 16)),
    chunk(b'data', sine(16, 1, 2 ** 30, lambda v: struct.pack('<i', v & ~0xFF))))
files['wav-u8.wav'] = riff(chunk(b'fmt ', fmt(1, 1, 22050, 1)),
                           chunk(b'data', sine(15, 1, 120, lambda v: bytes([v + 128]))))
files['wav-float64-stereo.wav'] = riff(chunk(b'fmt ', fmt(3, 2, 8000, 8) + b'\0\0'),
                                       chunk(b'data', sine(8, 2, 1, lambda v: struct.pack('<d', v * 0.75))))
files['wav-data-size-zero.wav'] = riff(chunk(b'fmt ', fmt(1, 1, 8000, 2)),
                                       chunk(b'data', sine(12, 1, 9000, le16), declared=0))
files['wav-truncated-data.wav'] = riff(chunk(b'fmt ', fmt(1, 2, 8000, 3)),
                                       chunk(b'data', b'\x01\x02\x03' * 7, declared=600, pad=False))
files['wav-adpcm.wav'] = riff(chunk(b'fmt ', fmt(2, 1, 8000, 1, bits=4)), chunk(b'data', b'\0' * 16))
files['wav-short-fmt.wav'] = riff(chunk(b'fmt ', fmt(1, 1, 8000, 2)[:14]), chunk(b'data', b'\0' * 8))
files['wav-two-fmt.wav'] = riff(chunk(b'fmt ', fmt(1, 1, 8000, 2)), chunk(b'fmt ', b'\1\0\2'),
                                chunk(b'data', sine(6, 1, 9000, le16)))
files['wav-zero-channels.wav'] = riff(chunk(b'fmt ', fmt(1, 0, 8000, 2)), chunk(b'data', b'\0' * 8))

pcm16be = sine(32, 2, 20000, be16)
files['aiff-16-markers-loop.aiff'] = form(b'AIFF',
    chunk(b'COMM', comm(2, 32, 16, 44100), be=True),
    chunk(b'MARK', mark([(1, 4, b'Loop Start'), (2, 20, b'Loop End'), (7, 30, b'cue')]), be=True),
    chunk(b'INST', inst(1, 2), be=True),
    chunk(b'COMT', struct.pack('>HIHH', 1, 0, 2, 3) + b'end\0', be=True),
    chunk(b'SSND', ssnd(pcm16be, offset=4), be=True))
files['aiff-8bit-signed.aiff'] = form(b'AIFF', chunk(b'COMM', comm(1, 10, 8, 11025), be=True),
                                      chunk(b'SSND', ssnd(sine(10, 1, 100, lambda v: struct.pack('>b', v))), be=True))
files['aiff-fraction-rate.aiff'] = form(b'AIFF', chunk(b'COMM', comm(1, 4, 16, 22050.5), be=True),
                                        chunk(b'SSND', ssnd(sine(4, 1, 1000, be16)), be=True))
files['aiff-no-ssnd.aiff'] = form(b'AIFF', chunk(b'COMM', comm(1, 100, 16, 44100), be=True))
files['aiff-zero-rate.aiff'] = form(b'AIFF', chunk(b'COMM', comm(1, 4, 16, 0), be=True),
                                    chunk(b'SSND', ssnd(b'\0' * 8), be=True))
fver = chunk(b'FVER', struct.pack('>I', 0xA2805140), be=True)
files['aifc-sowt.aifc'] = form(b'AIFC', fver, chunk(b'COMM', comm(2, 8, 16, 48000, b'sowt', b''), be=True),
                               chunk(b'SSND', ssnd(sine(8, 2, 20000, le16)), be=True))
files['aifc-in24.aifc'] = form(b'AIFC', fver, chunk(b'COMM', comm(1, 8, 24, 96000, b'in24', b''), be=True),
                               chunk(b'SSND', ssnd(sine(8, 1, 2 ** 22, lambda v: struct.pack('>i', v)[1:])), be=True))
files['aifc-fl64.aifc'] = form(b'AIFC', fver, chunk(b'COMM', comm(1, 6, 64, 44100, b'fl64', b'x'), be=True),
                               chunk(b'SSND', ssnd(sine(6, 1, 1, lambda v: struct.pack('>d', v / 3))), be=True))
files['aifc-none-12bit.aifc'] = form(b'AIFC', fver, chunk(b'COMM', comm(1, 6, 12, 8000, b'NONE', b'not compressed'), be=True),
                                     chunk(b'SSND', ssnd(sine(6, 1, 1500, lambda v: struct.pack('>h', v << 4))), be=True))
files['aifc-ulaw.aifc'] = form(b'AIFC', fver, chunk(b'COMM', comm(1, 8, 16, 8000, b'ulaw', b''), be=True),
                               chunk(b'SSND', ssnd(b'\0' * 8), be=True))

# A finished file whose audio is empty: data size 0, then well-formed chunks.
info = chunk(b'LIST', b'INFO' + chunk(b'ICMT', b'empty audio\0'))
files['wav-empty-data-then-list.wav'] = riff(chunk(b'fmt ', fmt(1, 1, 8000, 2)), chunk(b'data', b''), info)
# An odd data chunk whose writer left out the pad byte, then a LIST.
files['wav-odd-data-no-pad.wav'] = riff(chunk(b'fmt ', fmt(1, 1, 8000, 1)),
                                        chunk(b'data', bytes(range(0x70, 0x85)), pad=False), info)

for name, data in files.items():
    with open(name, 'wb') as f:
        f.write(data)
print(sum(len(d) for d in files.values()), 'bytes in', len(files), 'files')

# FLAC seeds for the platform reader, made by the flac tool from small WAVs.
import subprocess
for bits, channels, frames in ((8, 1, 300), (16, 2, 300), (24, 1, 200), (32, 2, 200)):
    wav = riff(chunk(b'fmt ', fmt(1, channels, 44100, bits // 8)),
               chunk(b'data', sine(frames, channels, 2 ** (bits - 2),
                                   lambda v: struct.pack('<q', v)[:bits // 8] if bits > 8 else bytes([v + 128]))))
    subprocess.run(['flac', '--silent', '--force', '--no-padding', '-o', 'flac-%dbit.flac' % bits, '-'],
                   input=wav, check=True)
