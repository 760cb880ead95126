#!/usr/bin/env python3
"""Makes the calibration corpus in FOLDER: a minute of real music from each Debian package below (up to ten tracks
of 75 s or more each, chosen by a fixed shuffle), from 30 % into the track, as released and made loud four ways."""
import glob
import os
import random
import subprocess
import sys
import zipfile
from concurrent.futures import ThreadPoolExecutor

FOLDER = sys.argv[1] if len(sys.argv) > 1 else 'lift-corpus'
PER_PACKAGE = 10
# Name: the tracks of one Debian package (nexuiz-music's are in a zip).
PACKAGES = {
    'nexuiz': '/usr/share/games/nexuiz/data/music.pk3',
    'singularity': '/usr/share/games/singularity/music/*.ogg',
    'hyperrogue': '/usr/share/hyperrogue/music/*.ogg',
    'drascula': '/usr/share/scummvm/drascula/audio/*.ogg',
    'planetblupi': '/usr/share/planetblupi/music/*.ogg',
    'wesnoth': '/usr/share/games/wesnoth/*/data/core/music/*.ogg',
    'warzone': '/usr/share/games/warzone2100/music/**/*.opus',
    'colobot': '/usr/share/games/colobot/music/*.ogg',
    'fof': '/usr/share/games/fretsonfire/data/songs/*/*/',
}
# How each minute is mastered: as released; raised 14 or 9 dB into a limiter; compressed, then limited; soft-clipped.
MASTERINGS = {
    'rel': 'anull',
    'L14': 'volume=14dB,alimiter=limit=0.9705:attack=5:release=50:level=disabled',
    'L9': 'volume=9dB,alimiter=limit=0.99:attack=1:release=20:level=disabled',
    'CL': 'acompressor=threshold=-20dB:ratio=4:attack=10:release=100:makeup=8,volume=6dB,'
          'alimiter=limit=0.98:attack=3:release=80:level=disabled',
    'SC': 'volume=10dB,asoftclip=type=tanh,volume=-0.3dB',
}


def tracks(name, pattern):
    if pattern.endswith('.pk3'):
        unpacked = os.path.join(FOLDER, 'pkg', name)
        os.makedirs(unpacked, exist_ok=True)
        with zipfile.ZipFile(pattern) as pk3:
            for member in pk3.namelist():
                if member.endswith('.ogg'):
                    path = os.path.join(unpacked, os.path.basename(member))
                    if not os.path.exists(path):
                        with open(path, 'wb') as out:
                            out.write(pk3.read(member))
        return [(os.path.splitext(os.path.basename(p))[0], [p]) for p in sorted(glob.glob(unpacked + '/*.ogg'))]
    if pattern.endswith('/'):
        # A song in stems: the backing track, the guitar and the rhythm guitar, mixed.
        stems = ('song.ogg', 'guitar.ogg', 'rhythm.ogg')
        return [(os.path.basename(d.rstrip('/')), [os.path.join(d, s) for s in stems if os.path.exists(d + s)])
                for d in sorted(glob.glob(pattern))]
    return [(os.path.splitext(os.path.basename(p))[0], [p]) for p in sorted(glob.glob(pattern, recursive=True))]


def seconds(path):
    out = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', path],
                         capture_output=True, text=True).stdout.strip()
    return float(out or 0)


def make(job):
    package, name, stems, start = job
    for mastering, chain in MASTERINGS.items():
        path = os.path.join(FOLDER, 'src', '%s__%s__%s.flac' % (package, name, mastering))
        if os.path.exists(path):
            continue
        args = ['ffmpeg', '-v', 'error', '-y']
        for stem in stems:
            args += ['-ss', str(start), '-t', '60', '-i', stem]
        mix = 'amix=inputs=%d:normalize=0,' % len(stems) if len(stems) > 1 else ''
        args += ['-filter_complex' if mix else '-af', mix + chain, '-c:a', 'flac', '-sample_fmt', 's32', path]
        subprocess.run(args, check=True)


def main():
    os.makedirs(os.path.join(FOLDER, 'src'), exist_ok=True)
    jobs = []
    for package, pattern in PACKAGES.items():
        found = [(n, s) for n, s in tracks(package, pattern) if s and seconds(s[0]) >= 75]
        if not found:
            print('skipped: no tracks of', package)
        random.Random(package).shuffle(found)
        for name, stems in found[:PER_PACKAGE]:
            length = seconds(stems[0])
            safe = ''.join(c if c.isalnum() else '_' for c in name)[:40]
            jobs.append((package, safe, stems, max(0.0, min(length * 0.3, length - 62))))
    with ThreadPoolExecutor(os.cpu_count()) as pool:
        list(pool.map(make, jobs))
    print(len(jobs), 'minutes of music,', len(jobs) * len(MASTERINGS), 'files in', os.path.join(FOLDER, 'src'))


main()
