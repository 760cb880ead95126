#!/usr/bin/env python3
"""Chooses the lifts of EncoderLift's rows: at each bit rate a channel with curves, the sparse and dense lifts with
which the engine's search (bench_lift search) takes the fewest encodes while keeping the most results in the window on
loud masters, over the curves of the calibration packages, taking at most a tenth of an encode a file more on music as
released and keeping as many of its results in the window as a constant lift of 0.25 dB does; then tells the same
figures for the packages kept out.

    calibrate.py BUILD FOLDER"""
import glob
import itertools
import os
import subprocess
import sys

BUILD, FOLDER = sys.argv[1], sys.argv[2]
LIFT = os.path.join(BUILD, 'bench', 'bench_lift')
# Judged on these, which bench_batch's loud masters are made from too; calibrated on the others.
KEPT_OUT = ('nexuiz', 'singularity', 'hyperrogue')
SHARE, TENTH, SLOPE, SECONDS = '0.4', '-10', '0.4', '60'
# The encodes a file that music as released may take more than with a constant lift.
RELEASED_MORE = 0.1
# Never below the constant: a higher first aim than before for music as released wants data kept out to trust it.
SPARSE = (0.25, 0.4, 0.6)
DENSE = (0.25, 0.5, 0.75, 1.0, 1.25, 1.5)


def lines(path, kept_out):
    return ''.join(line for line in open(path) if line.split('__')[0] in KEPT_OUT) if kept_out else \
        ''.join(line for line in open(path) if line.split('__')[0] not in KEPT_OUT)


def judge(curves, per_channel, sparse, dense):
    rows = '%d:%g:%g' % (per_channel, sparse, dense)
    out = subprocess.run([LIFT, 'search', str(per_channel), SECONDS, rows, SHARE, TENTH, SLOPE], input=curves,
                         capture_output=True, text=True).stdout.splitlines()
    results = [line.split('\t') for line in out if not line.startswith('all\t')]
    released = [r for r in results if r[0].endswith('__rel')]
    loud = [r for r in results if not r[0].endswith('__rel')]

    def figures(rs):
        if not rs:
            return (0.0, 1.0, 0)
        kept = [float(r[2]) for r in rs]
        return (sum(int(r[1]) for r in rs) / len(rs), sum(-1 <= k <= 0 for k in kept) / len(rs),
                sum(k < -2 for k in kept))
    return figures(released), figures(loud)


def cost(judged, constant):
    (rel_encodes, rel_window, _), (loud_encodes, loud_window, _) = judged
    worse = rel_encodes > constant[0][0] + RELEASED_MORE or rel_window < constant[0][1] - 1e-9
    return (worse, loud_encodes + 5 * (1 - loud_window))


for path in sorted(glob.glob(os.path.join(FOLDER, 'curves-*.tsv'))):
    rate, channels, bitrate, quality = os.path.basename(path)[7:-4].split('-')
    per_channel = int(bitrate) // int(channels)
    calibration, kept_out = lines(path, False), lines(path, True)
    constant = judge(calibration, per_channel, 0.25, 0.25)
    best = min(itertools.product(SPARSE, DENSE), key=lambda p: cost(judge(calibration, per_channel, *p), constant))
    print('%s: row %d:%g:%g' % (os.path.basename(path), per_channel, best[0], best[1]))
    for title, curves in (('calibration', calibration), ('kept out', kept_out)):
        if curves:
            for name, p in (('chosen', best), ('a constant 0.25', (0.25, 0.25))):
                (re, rw, rf), (le, lw, lf) = judge(curves, per_channel, *p)
                print('  %-11s %-16s released %.2f encodes, %.0f %% in the window; loud %.2f encodes, %.0f %% in the '
                      'window, %d more than 2 dB below' % (title, name, re, 100 * rw, le, 100 * lw, lf))
