#!/usr/bin/env python3
# Draws the sale screen's theme pictures (background, side background, logo, small logo)
# for each theme colour; run once here, the PNGs are committed beside it.
import math
import struct
import zlib

TEMAS = {
    "laranja": ((254, 207, 112), (70, 28, 0)),
    "verde": ((135, 197, 129), (6, 40, 15)),
    "azul": ((100, 177, 200), (6, 15, 34)),
}


def png(nome, largura, altura, pixel):
    linhas = bytearray()
    for y in range(altura):
        linhas.append(0)
        for x in range(largura):
            linhas.extend(pixel(x, y))
    def bloco(tipo, dados):
        return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados) & 0xFFFFFFFF)
    cab = struct.pack(">IIBBBBB", largura, altura, 8, 2, 0, 0, 0)
    with open(nome, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", cab) + bloco(b"IDAT", zlib.compress(bytes(linhas), 9)) + bloco(b"IEND", b""))


def mistura(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


for nome, (painel, texto) in TEMAS.items():
    claro = mistura(painel, (255, 255, 255), 0.6)
    escuro = mistura(painel, texto, 0.35)
    # background: vertical gradient, light at the top
    png(f"bg_{nome}.png", 64, 96, lambda x, y: mistura(claro, painel, y / 95))
    # side panel background: horizontal gradient towards the text colour
    png(f"compbg_{nome}.png", 32, 128, lambda x, y: mistura(painel, escuro, x / 31))
    # logo: a ring and a bar in the text colour over the light tone
    def logo(x, y):
        d = math.hypot(x - 24, y - 24)
        if 14 <= d <= 20 or (40 <= x <= 92 and 18 <= y <= 30):
            return texto
        return claro
    png(f"logo_{nome}.png", 96, 48, logo)
    # small logo: a filled disc
    png(f"complogo_{nome}.png", 32, 32,
        lambda x, y: texto if math.hypot(x - 15.5, y - 15.5) <= 12 else painel)
