#!/usr/bin/env python3
"""Measures each corpus file's decoded peak against the level encoded at one setting: its intermediate as the engine
writes it (bench_lift intermediate), then the encoder tool at 47 levels 0.1 dB apart, from 0.6 dB above the engine's
first aim at music as released down. Appends lines as tests/app/peak_curves.tsv has them to FOLDER/curves-SETTING.tsv.

    curves.py BUILD FOLDER RATE CHANNELS BITRATE QUALITY"""
import glob
import math
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

BUILD, FOLDER = sys.argv[1], sys.argv[2]
RATE, CHANNELS, BITRATE, QUALITY = sys.argv[3:7]
LIFT = os.path.join(BUILD, 'bench', 'bench_lift')
TOOL = os.path.join(BUILD, 'bin', 'afconvert')
# The first aim at music as released puts the intermediate's true peak 0.75 dB below full scale.
LEVELS = [round(-0.15 - 0.1 * i, 3) for i in range(47)]
out_path = os.path.join(FOLDER, 'curves-%s-%s-%s-%s.tsv' % (RATE, CHANNELS, BITRATE, QUALITY))


def curve(source):
    with tempfile.TemporaryDirectory() as work:
        fields = subprocess.run([LIFT, 'intermediate', work, RATE, CHANNELS, BITRATE, QUALITY, source],
                                capture_output=True, text=True).stdout.split('\t')
        name, parts, level, tenth, near = fields[0], fields[2], float(fields[3]), fields[4], fields[5].strip()
        points = []
        for target in LEVELS:
            told = subprocess.run([TOOL, os.path.join(work, name + '.wav'), '-o', os.path.join(work, 'x.m4a'), '-q',
                                   QUALITY, '-b', BITRATE, '--gain', '%.4f' % (target - level), '--peak', '--parts',
                                   parts], capture_output=True, text=True).stdout
            peak = re.findall(r'k([0-9.eE+-]+)\n', told)
            if peak:
                points.append('%.3f:%.3f' % (target, 20 * math.log10(max(float(peak[-1]), 1e-9))))
        return '%s\t%s\t%s\t%s' % (name, tenth, near, ' '.join(points))


done = set()
if os.path.exists(out_path):
    done = {line.split('\t')[0] for line in open(out_path)}
sources = [s for s in sorted(glob.glob(os.path.join(FOLDER, 'src', '*.flac')))
           if os.path.splitext(os.path.basename(s))[0] not in done]
with ThreadPoolExecutor(max(1, (os.cpu_count() or 2) * 3 // 4)) as pool, open(out_path, 'a') as out:
    for line in pool.map(curve, sources):
        out.write(line + '\n')
        out.flush()
