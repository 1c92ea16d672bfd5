#!/bin/sh
# Checks the link graph of Orvex's libraries:
# - no cycle among the orvex_* libraries;
# - the camera-button reader (orvex_buttons) reaches neither the recorder nor
#   FFmpeg through its link line;
# - the engine libraries (core, capture, recording, the database worker,
#   dicom, the button reader, Padwright's engine) never reach Qt Widgets;
# - only orvex_dicom links DCMTK;
# - only the FFmpeg libraries' users link FFmpeg: capture, recording, the
#   viewer and dicom (the video header of a DICOM video).
#
#   check-layers.sh --configure <source dir> <generator> <engine-only ON|OFF>
#       configures the source tree in a scratch folder with cmake --graphviz
#       and checks the graph it writes;
#   check-layers.sh <file.dot>
#       checks a graph written by cmake --graphviz before.
# Exit status 0 when the layers hold, 1 with a message per fault otherwise.
set -u

if [ "${1:-}" = "--configure" ]; then
    src=$2
    generator=$3
    engine_only=$4
    scratch=$(mktemp -d) || exit 2
    trap 'rm -rf "$scratch"' EXIT
    if ! cmake -S "$src" -B "$scratch/build" -G "$generator" \
        -DORVEX_ENGINE_ONLY="$engine_only" \
        --graphviz="$scratch/graph/deps.dot" >"$scratch/configure.log" 2>&1; then
        cat "$scratch/configure.log"
        echo "check-layers: configuring $src failed"
        exit 2
    fi
    "$0" "$scratch/graph/deps.dot"
    exit $?
fi

dot=${1:?usage: check-layers.sh <file.dot> | --configure <src> <generator> <ON|OFF>}
[ -r "$dot" ] || { echo "check-layers: cannot read $dot"; exit 2; }

# cmake --graphviz writes nodes as
#     "node3" [ label = "orvex_core", shape = ... ];
# and edges as
#     "node3" -> "node7"  // orvex_core -> Qt5::Core
awk '
function visit(n,    i, m) {
    state[n] = 1
    for (i = 1; i <= nout[n]; i++) {
        m = out[n, i]
        if (!(m in ours)) continue
        if (state[m] == 1) {
            print "cycle: " label[n] " -> " label[m]
            faults++
        } else if (state[m] == 0) {
            visit(m)
        }
    }
    state[n] = 2
}
function reaches(n, seen,    i, m) {
    for (i = 1; i <= nout[n]; i++) {
        m = out[n, i]
        if (m in seen) continue
        seen[m] = 1
        reaches(m, seen)
    }
}
function isFfmpeg(name) {
    return tolower(name) ~ /ffmpeg|libav|avformat|avcodec|avdevice|avutil|swscale|swresample/
}
function isDcmtk(name,    base) {
    base = name; sub(/^.*\//, "", base)
    return base ~ /^(lib)?(dcm[a-z0-9]*|i2d|oflog|ofstd)([.]so.*|[.]a)?$/
}
/^[ \t]*"[^"]+"[ \t]*\[[ \t]*label[ \t]*=/ {
    node = $0; sub(/^[ \t]*"/, "", node); sub(/".*/, "", node)
    name = $0; sub(/^[^=]*=[ \t]*"/, "", name); sub(/".*/, "", name)
    label[node] = name
    if (name ~ /^orvex_/) { ours[node] = 1; nours++ }
    next
}
/^[ \t]*"[^"]+"[ \t]*->[ \t]*"[^"]+"/ {
    line = $0
    from = line; sub(/^[ \t]*"/, "", from); sub(/".*/, "", from)
    to = line; sub(/^[^>]*>[ \t]*"/, "", to); sub(/".*/, "", to)
    out[from, ++nout[from]] = to
    edges++
}
END {
    faults = 0
    if (edges == 0) { print "check-layers: no link edges in the graph"; exit 2 }
    for (n in ours) state[n] = 0
    for (n in ours) if (state[n] == 0) visit(n)
    for (n in ours) {
        if (label[n] != "orvex_buttons") continue
        split("", seen)
        reaches(n, seen)
        for (m in seen) {
            if (label[m] == "orvex_recording" ||
                tolower(label[m]) ~ /ffmpeg|libav|avformat|avcodec|avdevice|avutil|swscale|swresample/) {
                print "orvex_buttons depends on " label[m]
                faults++
            }
        }
    }
    split("orvex_core orvex_capture orvex_recording orvex_patients_db orvex_dicom orvex_buttons padwright_engine", list, " ")
    for (i in list) engine[list[i]] = 1
    split("orvex_capture orvex_recording orvex_viewer orvex_dicom", list, " ")
    for (i in list) ffmpegUser[list[i]] = 1
    for (n in label) {
        if (label[n] in engine) {
            split("", seen)
            reaches(n, seen)
            for (m in seen) {
                if (label[m] == "Qt5::Widgets") {
                    print "engine library " label[n] " reaches Qt5::Widgets"
                    faults++
                }
            }
        }
        if (label[n] !~ /^(orvex|padwright)_/) continue
        for (i = 1; i <= nout[n]; i++) {
            m = out[n, i]
            if (isDcmtk(label[m]) && label[n] != "orvex_dicom") {
                print label[n] " links DCMTK (" label[m] "); only orvex_dicom may"
                faults++
            }
            if (isFfmpeg(label[m]) && !(label[n] in ffmpegUser)) {
                print label[n] " links FFmpeg (" label[m] "); only capture, recording, viewer and dicom may"
                faults++
            }
        }
    }
    if (faults > 0) exit 1
    print "check-layers: " nours " orvex libraries, no cycle; orvex_buttons links neither recording nor FFmpeg; engine without widgets; DCMTK in dicom only; FFmpeg in capture, recording, viewer and dicom only"
}
' "$dot"
