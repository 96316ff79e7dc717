#!/bin/sh
# Whole-process figures of listing one month, ours beside khal's, on generated trees.
#   compare_khal.sh <talvor_eventstore_list> <work folder> <label> <events>...
# For each size: a tree (made once), then the median wall time and the largest peak memory of
# five runs for: our cold open (no index), warm open (index present, files checked before the
# answer), the same without that check, one file changed, and
# khal with its cache warm. Set KHAL=0 to leave khal out. Trees stay in the work folder.
set -eu
tool=$1; work=$2; label=$3; shift 3
mkdir -p "$work"
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" TZ=Europe/Berlin
runs=5

# Prints "<median wall s> <max peak KiB>" of $runs runs of the command; $prepare runs before each.
measure() {
    prepare=$1; shift
    for i in $(seq $runs); do
        eval "$prepare"
        /usr/bin/time -f "%e %M" -o "$work/time.out" "$@" > /dev/null
        cat "$work/time.out"
    done | sort -n | awk '{ w[NR] = $1; if ($2 > m) m = $2 } END { printf "%.3f %d\n", w[int((NR + 1) / 2)], m }'
}

for events in "$@"; do
    tree="$work/tree-$events"
    [ -d "$tree" ] || "$tool" generate "$tree" "$events"
    list="$tool list $tree 2025-03-01 2025-04-01"
    index="rm -f $XDG_CACHE_HOME/Talvor/calendar-index-*"
    $list > /dev/null
    echo "$label $events cold $(measure "$index" $list)"
    $list > /dev/null
    echo "$label $events warm $(measure : $list)"
    echo "$label $events warm-unchecked $(measure : $tool unchecked $tree 2025-03-01 2025-04-01)"
    echo "$label $events changed $(measure "$tool touch $tree 7" $list)"
    echo "$label $events occurrences $($list | wc -l)"
    if [ "${KHAL:-1}" = 1 ] && command -v khal > /dev/null; then
        config="$work/khal-$events.conf"
        cat > "$config" <<CONF
[calendars]
[[bench]]
path = $tree/local/events
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
local_timezone = Europe/Berlin
default_timezone = Europe/Berlin
[sqlite]
path = $work/khal-$events.db
CONF
        khal="khal -c $config list 2025-03-01 31d"
        $khal > /dev/null
        echo "khal $events warm $(measure : $khal)"
        echo "khal $events occurrences $($khal | wc -l)"
    fi
done
