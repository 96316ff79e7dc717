#!/usr/bin/env python3
# Whole-process wall times of several commands run in turn, for before-and-after figures on a
# shared machine: each round runs every command once, so that load changes reach all alike.
#   interleave.py <rounds> <prepare | -> <label>=<command>...
# <prepare> (a shell command, "-" for none) runs before every run, untimed. Prints per label the
# median and best wall time and the largest peak memory, then the load average.
import os
import statistics
import subprocess
import sys
import time

rounds = int(sys.argv[1])
prepare = sys.argv[2]
commands = [argument.split('=', 1) for argument in sys.argv[3:]]
walls = {label: [] for label, _ in commands}
peaks = {label: 0 for label, _ in commands}
for _ in range(rounds):
    for label, command in commands:
        if prepare != '-':
            subprocess.run(prepare, shell=True, check=True)
        start = time.perf_counter()
        process = subprocess.Popen(command, shell=True, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        walls[label].append(time.perf_counter() - start)
        if status != 0:
            sys.exit(f'{label} failed: {command}')
        peaks[label] = max(peaks[label], usage.ru_maxrss)
for label, _ in commands:
    print(f'{label}: median {statistics.median(walls[label]):.3f} s, best {min(walls[label]):.3f} s, '
          f'peak {peaks[label] / 1024:.1f} MiB, {len(walls[label])} runs')
print('load average', ' '.join(open('/proc/loadavg').read().split()[:3]))
