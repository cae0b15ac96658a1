#!/usr/bin/env python3
"""ScreenFile.py <screen file> <png>: the screen that Xvfb keeps in a file
(its -fbdir, an XWD image of 32 bits a pixel) saved as a PNG, with nothing
but the standard library, for the X tests' screenshots where no X
screenshot tool is installed."""
import struct
import sys
import zlib


def main(source, target):
    data = open(source, 'rb').read()
    header = struct.unpack('>25I', data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits, line = header[7], header[11], header[12]
    colours = header[19]
    if bits != 32:
        sys.exit('ScreenFile.py: %d bits a pixel, not 32' % bits)
    start = header_size + colours * 12
    # Each pixel is blue, green, red and a spare byte in the server's
    # (little-endian) order; red, green, blue for the PNG.
    red, green, blue = (2, 1, 0) if byte_order == 0 else (1, 2, 3)
    rows = []
    for y in range(height):
        pixels = data[start + y * line:start + y * line + width * 4]
        row = bytearray(width * 3)
        row[0::3] = pixels[red::4]
        row[1::3] = pixels[green::4]
        row[2::3] = pixels[blue::4]
        rows.append(b'\0' + bytes(row))

    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xffffffff
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', crc)

    with open(target, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(b''.join(rows), 6)))
        out.write(chunk(b'IEND', b''))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
