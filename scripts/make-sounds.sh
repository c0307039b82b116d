#!/usr/bin/env bash
# Synthesises the game's music and sound effects with sox and writes them as OGG Vorbis
# (44.1 kHz; effects mono, music stereo) under assets/Sound/:
#   Sound/BGM/18. InGame.ogg   lobby music (calm, 100 bpm, C major, loops seamlessly)
#   Sound/BGM/18. Lobby.ogg    match music (lively, 130 bpm, G major, loops seamlessly)
#   Sound/Etc/*.ogg            the effects (click, pop, bomb, bonk, stone knock, whoosh, right and wrong
#                              answer)
#   Sfx_Button_Touch.ogg       the message box's button touch, at the top of assets/ where the
#                              sound manager's loads through the asset manager look ("./" + name)
#
# Usage: scripts/make-sounds.sh [--check]
#   --check  only report duration, size, peak and loop seam of the files already made.
#
# The output is the same on every run: every sox call runs with -R (repeatable mode), which
# seeds sox's noise generator and the Ogg stream serial number with fixed values, so an
# unchanged script rewrites byte-identical files.
#
# Note lists
# ----------
# Each piece of music is a set of voices; a voice is one instrument playing a list of tokens
# separated by spaces, one after another:
#
#   PITCH/BEATS[@VELOCITY]
#
#   PITCH     a note in scientific notation: letter A-G, optional '#' or 'b', octave
#             ("C4" is middle C, "F#5", "Bb3"); several notes joined by '+' sound together as
#             a chord ("C4+E4+G4"); '-' is a rest. For the drum kit the pitch is a hit name:
#             k kick, s snare, r rim click, h closed hat, o open hat, t shaker.
#   BEATS     the length in beats (quarter notes), a decimal: 1, .5, 1.5, .25, 4 ...
#   VELOCITY  optional loudness of this note, 0..1 (default 1).
#   '|'       a bar line; ignored, only for reading.
#
# Example: "E5/1.5 D5/.5 C5/1 E5/1 | C4+E4+G4/4 | -/2 k/1@.6 k/1"
#
# Every voice of a piece must add up to the piece's length in beats (checked). A note sounds
# within its own slot and fades to silence at the slot's end, so the voices are simply
# concatenated note by note and then mixed. The reverb tail that runs past the end of the
# piece is folded back onto its beginning, which makes the end flow into the start with no
# gap or click when the track loops.

# Effect and envelope helpers print sox parameter lists that are meant to split into words.
# shellcheck disable=SC2046
set -euo pipefail

RATE=44100
MUSIC_QUALITY=2  # Vorbis quality for music (about 90 kbit/s stereo)
EFFECT_QUALITY=4 # Vorbis quality for effects (tiny files anyway)
MUSIC_PEAK=-6    # dBFS; effects are louder so they sit over the music
EFFECT_PEAK=-3

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/assets/Sound"

die() {
    echo "make-sounds: $*" >&2
    exit 1
}

for tool in sox soxi awk; do
    command -v "$tool" >/dev/null 2>&1 ||
        die "'$tool' not found; install sox with Ogg Vorbis support (scripts/setup.sh installs sox and libsox-fmt-all)"
done
sox -h 2>/dev/null | grep -q 'AUDIO FILE FORMATS:.* ogg' ||
    die "this sox cannot write Ogg Vorbis files; install libsox-fmt-all (scripts/setup.sh does)"

# Runs sox in repeatable mode; stops on any failure or clipping so that no damaged file is made.
sx() {
    local err
    if ! err="$(sox -R "$@" 2>&1)"; then
        die "sox $* failed: $err"
    fi
    if [[ "$err" == *clipped* ]]; then
        die "clipping in: sox $*: $err"
    fi
    if [[ -n "$err" ]]; then echo "$err" >&2; fi
}

# Float intermediates keep headroom and avoid dither noise between steps.
F32=(-e floating-point -b 32)
# A null input of one channel (or N channels) at the project's rate.
null_in() { echo "-r $RATE -c ${1:-1} -n"; }

# calc EXPR: floating-point arithmetic through awk.
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# An exponential decay of DB_PER_SEC over N samples, as a cascaded synth modulating every
# channel: the 'exp' wave falls by 2*p2 dB across one period, and one period spans the note.
decay() {
    local dbps=$1 n=$2 chans=${3:-1} f p2 envelope=""
    f=$(calc "$RATE / $n")
    p2=$(calc "$dbps * $n / $RATE / 2")
    p2=$(awk -v p="$p2" 'BEGIN { printf "%.4f", (p > 100 ? 100 : p) }')
    for ((c = 0; c < chans; c++)); do envelope+=" exp amod $f 0 0 0 $p2"; done
    echo "synth ${n}s$envelope"
}

# Ends a render at exactly N samples (the synth may be given more, the voice needs exactly N).
fit() { echo "trim 0 ${1}s"; }

# Attack of A samples and release of R samples over a note of N samples.
env_ar() {
    local a=$1 r=$2 n=$3
    ((a > n / 2)) && a=$((n / 2))
    ((r > n / 2)) && r=$((n / 2))
    echo "fade q ${a}s ${n}s ${r}s"
}

ms() { echo $(($1 * RATE / 1000)); } # milliseconds to samples

# ---------------------------------------------------------------------------------------------
# Instruments. Each is called as: inst_NAME OUT N VEL FREQS... and writes a mono float file of
# exactly N samples. FREQS are in Hz; for the drum kit the single argument is the hit name.

# A soft marimba: partials 1, 4 and 10 with faster decay for the higher ones.
inst_marimba() {
    local out=$1 n=$2 vel=$3 f=$4
    sx $(null_in 3) "${F32[@]}" "$out" \
        synth ${n}s sine "$f" sine "$(calc "$f*4")" sine "$(calc "$f*10")" \
        synth ${n}s exp amod "$(calc "$RATE/$n")" 0 0 0 "$(calc "14*$n/$RATE/2")" \
        exp amod "$(calc "$RATE/$n")" 0 0 0 "$(calc "50*$n/$RATE/2")" \
        exp amod "$(calc "$RATE/$n")" 0 0 0 "$(calc "100*$n/$RATE/2")" \
        remix 1v0.75,2v0.18,3v0.05 $(env_ar "$(ms 2)" "$(ms 30)" "$n") vol "$vel" $(fit "$n")
}

# A warm pad: two slightly detuned triangles per chord note, slow attack and release.
inst_pad() {
    local out=$1 n=$2 vel=$3
    shift 3
    local voices=() mix=() c=0 w
    w=$(calc "0.9 / (2 * $#)")
    for f in "$@"; do
        voices+=(triangle "$(calc "$f*0.998")" triangle "$(calc "$f*1.002")")
        mix+=("$((c + 1))v$w" "$((c + 2))v$w")
        c=$((c + 2))
    done
    local joined
    joined=$(
        IFS=,
        echo "${mix[*]}"
    )
    sx $(null_in "$c") "${F32[@]}" "$out" synth ${n}s "${voices[@]}" remix "$joined" \
        lowpass 2200 $(env_ar "$(ms 180)" "$(ms 350)" "$n") vol "$vel" $(fit "$n")
}

# A plucked string (Karplus-Strong), one string per chord note.
inst_pluck() {
    local out=$1 n=$2 vel=$3
    shift 3
    local voices=() mix=() c=0 w
    w=$(calc "0.6 / $#")
    for f in "$@"; do
        voices+=(pluck "$f")
        c=$((c + 1))
        mix+=("${c}v$w")
    done
    local joined
    joined=$(
        IFS=,
        echo "${mix[*]}"
    )
    sx $(null_in "$c") "${F32[@]}" "$out" synth ${n}s "${voices[@]}" remix "$joined" \
        highpass 180 $(env_ar "$(ms 2)" "$(ms 40)" "$n") vol "$vel" $(fit "$n")
}

# A round bass: sine and triangle, gently decaying.
inst_bass() {
    local out=$1 n=$2 vel=$3 f=$4
    sx $(null_in 2) "${F32[@]}" "$out" synth ${n}s sine "$f" triangle "$f" $(decay 7 "$n" 2) \
        remix 1v0.6,2v0.35 lowpass 1400 $(env_ar "$(ms 6)" "$(ms 45)" "$n") vol "$vel" $(fit "$n")
}

# A bouncy bass for the match: a filtered square over a sine, quicker decay.
inst_bass2() {
    local out=$1 n=$2 vel=$3 f=$4
    sx $(null_in 2) "${F32[@]}" "$out" synth ${n}s square "$f" 0 0 40 sine "$f" $(decay 16 "$n" 2) \
        remix 1v0.25,2v0.6 lowpass 900 $(env_ar "$(ms 3)" "$(ms 30)" "$n") vol "$vel" $(fit "$n")
}

# A friendly lead: triangle with a little filtered square for brightness.
inst_lead() {
    local out=$1 n=$2 vel=$3 f=$4
    sx $(null_in 2) "${F32[@]}" "$out" synth ${n}s triangle "$f" square "$f" $(decay 5 "$n" 2) \
        remix 1v0.65,2v0.22 lowpass 3200 $(env_ar "$(ms 5)" "$(ms 35)" "$n") vol "$vel" $(fit "$n")
}

# Drum kit: one render per hit, padded with silence to the slot.
inst_drums() {
    local out=$1 n=$2 vel=$3 hit=$4 len t="$TMP/kit_$4_$2"
    case "$hit" in
    k) len=$(ms 260) ;;
    s) len=$(ms 180) ;;
    r) len=$(ms 60) ;;
    h) len=$(ms 45) ;;
    o) len=$(ms 220) ;;
    t) len=$(ms 90) ;;
    *) die "unknown drum hit '$hit' (k s r h o t)" ;;
    esac
    ((len > n)) && len=$n
    case "$hit" in
    k)
        sx $(null_in) "${F32[@]}" "$out" synth ${len}s sine 150/42 $(decay 38 "$len") \
            $(env_ar "$(ms 1)" "$(ms 30)" "$len") vol 0.9 ;;
    s)
        sx $(null_in) "${F32[@]}" "$t.a.wav" synth ${len}s sine 210/170 $(decay 70 "$len") vol 0.45
        sx $(null_in) "${F32[@]}" "$t.b.wav" synth ${len}s whitenoise $(decay 45 "$len") vol 0.5 \
            highpass 1200 lowpass 7000
        sx -m -v 1 "$t.a.wav" -v 1 "$t.b.wav" "${F32[@]}" "$out" $(env_ar "$(ms 1)" "$(ms 30)" "$len") ;;
    r)
        sx $(null_in 2) "${F32[@]}" "$t.a.wav" synth ${len}s sine 1750 sine 820 $(decay 160 "$len" 2) \
            remix 1v0.3,2v0.45
        sx $(null_in) "${F32[@]}" "$t.b.wav" synth ${len}s whitenoise $(decay 120 "$len") vol 0.3 \
            bandpass 2500 1.5q
        sx -m -v 1 "$t.a.wav" -v 1 "$t.b.wav" "${F32[@]}" "$out" $(env_ar "$(ms 1)" "$(ms 15)" "$len") ;;
    h)
        sx $(null_in) "${F32[@]}" "$out" synth ${len}s whitenoise $(decay 120 "$len") vol 0.45 highpass 7000 \
            $(env_ar "$(ms 1)" "$(ms 10)" "$len") ;;
    o)
        sx $(null_in) "${F32[@]}" "$out" synth ${len}s whitenoise $(decay 25 "$len") vol 0.35 highpass 6500 \
            $(env_ar "$(ms 1)" "$(ms 60)" "$len") ;;
    t)
        sx $(null_in) "${F32[@]}" "$out" synth ${len}s whitenoise vol 0.5 bandpass 6000 0.8q \
            fade q "$(ms 35)s" "${len}s" "$(ms 50)s" ;;
    esac
    if ((len < n)); then
        sx "$out" "${F32[@]}" "$t.p.wav" vol "$vel" pad 0 "$((n - len))s"
    else
        sx "$out" "${F32[@]}" "$t.p.wav" vol "$vel"
    fi
    mv "$t.p.wav" "$out"
}

# ---------------------------------------------------------------------------------------------
# Note lists to audio.

# Parses a voice's tokens into one line per slot: "KEY N VEL FREQS..." (KEY "-" for a rest),
# with slot boundaries rounded to whole samples from the start of the piece so that nothing
# drifts. Fails on a malformed token or a voice whose length is not BEATS.
parse_voice() {
    local name=$1 bpm=$2 beats=$3 inst=$4
    shift 4
    echo "$*" | tr -s ' \t\n' '\n' | awk -v name="$name" -v bpm="$bpm" -v beats="$beats" \
        -v rate="$RATE" -v drums="$([[ $inst == drums ]] && echo 1 || echo 0)" '
    BEGIN { split("C D E F G A B", L, " "); split("0 2 4 5 7 9 11", S, " ");
            for (i = 1; i <= 7; i++) semis[L[i]] = S[i]; pos = 0; spb = rate * 60 / bpm }
    function bad(msg) { printf "make-sounds: voice %s, token \"%s\": %s\n", name, $0, msg > "/dev/stderr"; failed = 1; exit 1 }
    function freq(p,   m, acc, oct) {
        if (p !~ /^[A-G][#b]?-?[0-9]$/) bad("bad note \"" p "\"")
        acc = substr(p, 2, 1) == "#" ? 1 : (substr(p, 2, 1) == "b" ? -1 : 0)
        oct = substr(p, acc != 0 ? 3 : 2) + 0
        m = 12 * (oct + 1) + semis[substr(p, 1, 1)] + acc
        return sprintf("%.4f", 440 * 2 ^ ((m - 69) / 12))
    }
    $0 == "" || $0 == "|" { next }
    {
        if ($0 !~ /^[^\/@]+\/[0-9]*\.?[0-9]+(@[0-9]*\.?[0-9]+)?$/) bad("expected PITCH/BEATS[@VELOCITY]")
        split($0, a, "[/@]"); pitch = a[1]; len = a[2] + 0; vel = (3 in a) ? a[3] + 0 : 1
        if (len <= 0) bad("length must be positive")
        if (vel < 0 || vel > 1) bad("velocity must be within 0..1")
        start = int(pos * spb + 0.5); pos += len; n = int(pos * spb + 0.5) - start
        if (pitch == "-") { print "- " n " 0"; next }
        if (drums) {
            if (pitch !~ /^[ksrhot]$/) bad("unknown drum hit")
            print pitch " " n " " vel " " pitch; next
        }
        k = split(pitch, ps, "+"); fs = ""
        for (i = 1; i <= k; i++) fs = fs " " freq(ps[i])
        key = pitch; gsub(/#/, "s", key); gsub(/\+/, "_", key)
        print key " " n " " vel fs
    }
    END {
        if (failed) exit 1
        if (pos - beats > 1e-6 || beats - pos > 1e-6) {
            printf "make-sounds: voice %s lasts %g beats, the piece %g\n", name, pos, beats > "/dev/stderr"; exit 1
        }
    }'
}

# voice OUT NAME BPM BEATS INST GAIN PAN TOKENS...: renders one voice to a stereo file.
voice() {
    local out=$1 name=$2 bpm=$3 beats=$4 inst=$5 gain=$6 pan=$7
    shift 7
    local slots files=() key n vel freqs cached
    slots=$(parse_voice "$name" "$bpm" "$beats" "$inst" "$@") || die "voice $name is malformed"
    while read -r key n vel freqs; do
        if [[ $key == - ]]; then
            cached="$TMP/rest_$n.wav"
            [[ -f $cached ]] || sx $(null_in) "${F32[@]}" "$cached" trim 0 "${n}s"
        else
            cached="$TMP/${inst}_${key}_${n}_${vel}.wav"
            # shellcheck disable=SC2086 # freqs is a list
            [[ -f $cached ]] || "inst_$inst" "$cached" "$n" "$vel" $freqs
        fi
        files+=("$cached")
    done <<<"$slots"
    local gl gr
    gl=$(calc "$gain * cos(($pan + 1) * 3.14159265 / 4) * 1.41421356")
    gr=$(calc "$gain * sin(($pan + 1) * 3.14159265 / 4) * 1.41421356")
    sx "${files[@]}" "${F32[@]}" "$out" remix "1v$gl" "1v$gr"
}

# Concatenates its arguments N times.
rep() {
    local n=$1 s=""
    shift
    for ((i = 0; i < n; i++)); do s+=" $*"; done
    echo "$s"
}

# finish_music OUT BPM BEATS REVERB VOICE_FILES...: mixes the voices, adds reverb, folds the
# tail past the end back onto the start (the loop seam) and encodes.
finish_music() {
    local out=$1 bpm=$2 beats=$3 reverb=$4
    shift 4
    local total inputs=()
    total=$(awk -v b="$beats" -v bpm="$bpm" -v r="$RATE" 'BEGIN { printf "%d", int(b * r * 60 / bpm + 0.5) }')
    for f in "$@"; do
        [[ $(soxi -s "$f") == "$total" ]] || die "$f is $(soxi -s "$f") samples long, expected $total"
        inputs+=(-v 0.5 "$f")
    done
    local m
    m="$TMP/mix_$(basename "$out" .ogg)"
    m=${m// /_}
    sx -m "${inputs[@]}" "${F32[@]}" "$m.dry.wav"
    # shellcheck disable=SC2086 # reverb is a parameter list
    sx "$m.dry.wav" "${F32[@]}" "$m.wet.wav" pad 0 4 reverb $reverb
    sx "$m.wet.wav" "${F32[@]}" "$m.body.wav" trim 0 "${total}s"
    sx "$m.wet.wav" "${F32[@]}" "$m.tail.wav" trim "${total}s"
    sx -m -v 1 "$m.body.wav" -v 1 "$m.tail.wav" "${F32[@]}" "$m.loop.wav" trim 0 "${total}s"
    mkdir -p "$(dirname "$out")"
    sx "$m.loop.wav" -r "$RATE" -c 2 -C "$MUSIC_QUALITY" "$out" gain -n "$MUSIC_PEAK"
}

# ---------------------------------------------------------------------------------------------
# Lobby music ("18. InGame"): calm and friendly, C major, 100 bpm, 16 bars.

make_lobby_music() {
    local bpm=100 beats=64 v="$TMP/lobby"
    local mel_a="E5/1.5 D5/.5 C5/1 E5/1 | A5/2 G5/1 E5/1 | F5/1.5 E5/.5 D5/1 C5/1 | D5/2 G4/1 B4/1 |
                 E5/1.5 D5/.5 C5/1 E5/1 | A5/1.5 B5/.5 C6/1 A5/1 | A5/1 F5/1 D5/1 B4/1 | C5/3 -/1"
    local mel_b="A5/1.5 G5/.5 F5/1 A5/1 | B5/1.5 A5/.5 G5/1 D5/1 | E5/1 G5/1 B5/1.5 A5/.5 | C6/1.5 B5/.5 A5/2 |
                 F5/1.5 E5/.5 D5/1 F5/1 | G5/1.5 F5/.5 D5/1 B4/1 | A5/1 G5/1 F5/1 C5/1 | G5/2 F5/1 D5/1"
    local C=C4+E4+G4 Am=C4+E4+A4 F=C4+F4+A4 G=B3+D4+G4 Em=B3+E4+G4 Dm=A3+D4+F4
    local pad="$C/4 $Am/4 $F/4 $G/4 $C/4 $Am/4 $F/2 $G/2 $C/4 | $F/4 $G/4 $Em/4 $Am/4 $Dm/4 $G/4 $F/4 $G/4"
    # Bass: root and fifth.
    local bass="C3/1.5 C3/.5 G2/1 C3/1 | A2/1.5 A2/.5 E2/1 A2/1 | F2/1.5 F2/.5 C3/1 F2/1 | G2/1.5 G2/.5 D3/1 G2/1 |
                C3/1.5 C3/.5 G2/1 C3/1 | A2/1.5 A2/.5 E2/1 A2/1 | F2/1 C3/1 G2/1 D3/1 | C3/1.5 C3/.5 G2/1 B2/1 |
                F2/1.5 F2/.5 C3/1 F2/1 | G2/1.5 G2/.5 D3/1 G2/1 | E2/1.5 E2/.5 B2/1 E2/1 | A2/1.5 A2/.5 E2/1 A2/1 |
                D3/1.5 D3/.5 A2/1 D3/1 | G2/1.5 G2/.5 D3/1 G2/1 | F2/1.5 F2/.5 C3/1 F2/1 | G2/1 D3/1 G2/1 B2/1"
    # A quiet harp arpeggio in the second half only.
    arp() { echo "$1/.5 $2/.5 $3/.5 $4/.5 $3/.5 $2/.5 $1/.5 $2/.5"; }
    local harp
    harp="$(rep 32 "-/1") $(arp F4 A4 C5 F5) $(arp G4 B4 D5 G5) $(arp E4 G4 B4 E5) $(arp E4 A4 C5 E5)
          $(arp D4 F4 A4 D5) $(arp D4 G4 B4 D5) $(arp F4 A4 C5 F5) $(arp D4 G4 B4 D5)"
    local kick_bar="k/2 k/1.5 k/.5@.6" kick_end="k/2 k/1 k/1@.7"
    local kick rim shaker
    kick="$(rep 7 "$kick_bar") $kick_end $(rep 7 "$kick_bar") $kick_end"
    rim="$(rep 16 "-/1 r/1@.8 -/1 r/1@.8")"
    shaker="$(rep 64 "t/.5@.55 t/.5@.9")"

    voice "$v.mel.wav" lobby-melody $bpm $beats marimba 0.62 0.0 "$mel_a $mel_b"
    voice "$v.pad.wav" lobby-pad $bpm $beats pad 0.32 -0.1 "$pad"
    voice "$v.harp.wav" lobby-harp $bpm $beats pluck 0.36 0.35 "$harp"
    voice "$v.bass.wav" lobby-bass $bpm $beats bass 0.32 0.0 "$bass"
    voice "$v.kick.wav" lobby-kick $bpm $beats drums 0.36 0.0 "$kick"
    voice "$v.rim.wav" lobby-rim $bpm $beats drums 0.32 -0.2 "$rim"
    voice "$v.shaker.wav" lobby-shaker $bpm $beats drums 0.20 0.3 "$shaker"
    finish_music "$OUT/BGM/18. InGame.ogg" $bpm $beats "40 50 80 80 15" \
        "$v".{mel,pad,harp,bass,kick,rim,shaker}.wav
}

# ---------------------------------------------------------------------------------------------
# Match music ("18. Lobby"): lively, G major, 130 bpm, 24 bars (A A' B).

make_match_music() {
    local bpm=130 beats=96 v="$TMP/match"
    local a1="B4/.5 D5/.5 G5/1 F#5/.5 G5/.5 A5/1 | B5/1 G5/.5 E5/.5 -/.5 E5/.5 G5/1 |
              A5/.5 G5/.5 E5/.5 C5/.5 E5/1 G5/1 | F#5/1.5 E5/.5 D5/2 |
              B4/.5 D5/.5 G5/1 F#5/.5 G5/.5 A5/1 | B5/1 D6/.5 B5/.5 G5/1 E5/1 |"
    local mel_a="$a1 E5/.5 G5/.5 C6/1 B5/.5 A5/.5 G5/1 | A5/1 F#5/.5 A5/.5 D6/2"
    local mel_a2="$a1 E5/.5 G5/.5 C6/1 B5/.5 A5/.5 F#5/1 | G5/3 -/1"
    local mel_b="E5/1 E5/.5 G5/.5 C6/1 G5/1 | F#5/1 F#5/.5 A5/.5 D6/1 A5/1 | B5/1.5 A5/.5 F#5/1 D5/1 |
                 E5/1.5 F#5/.5 G5/1 B5/1 | C6/1 B5/.5 A5/.5 G5/1 E5/1 | D5/.5 E5/.5 F#5/.5 G5/.5 A5/1 F#5/1 |
                 C6/1 B5/.5 A5/.5 E5/1 A5/1 | F#5/.5 G5/.5 A5/.5 F#5/.5 D5/1 -/1"
    local G=G3+B3+D4 Em=G3+B3+E4 C=G3+C4+E4 D=F#3+A3+D4 Bm=F#3+B3+D4 Am=A3+C4+E4
    # Off-beat chord stabs, and the same chords held softly underneath.
    stab() { rep "$2" "-/.5 $1/.5@.9 -/.5 $1/.5@.75"; }
    local stabs
    stabs="$(stab $G 2) $(stab $Em 2) $(stab $C 2) $(stab $D 2) $(stab $G 2) $(stab $Em 2) $(stab $C 2) $(stab $D 2)
           $(stab $G 2) $(stab $Em 2) $(stab $C 2) $(stab $D 2) $(stab $G 2) $(stab $Em 2) $(stab $C 1) $(stab $D 1)
           $(stab $G 2) $(stab $C 2) $(stab $D 2) $(stab $Bm 2) $(stab $Em 2) $(stab $C 2) $(stab $D 2) $(stab $Am 2)
           $(stab $D 2)"
    local pad="$G/4 $Em/4 $C/4 $D/4 $G/4 $Em/4 $C/4 $D/4 | $G/4 $Em/4 $C/4 $D/4 $G/4 $Em/4 $C/2 $D/2 $G/4 |
               $C/4 $D/4 $Bm/4 $Em/4 $C/4 $D/4 $Am/4 $D/4"
    # Bass bouncing between the root and its octave.
    oct() { rep "$3" "$1/.5 $2/.5@.8"; }
    local bass
    local g e c d
    g=$(oct G2 G3 4) e=$(oct E2 E3 4) c=$(oct C3 C4 4) d=$(oct D3 D4 4)
    bass="$g $e $c $d $g $e $c $d | $g $e $c $d $g $e $(oct C3 C4 2) $(oct D3 D4 2) $g |
          $c $d $(oct B2 B3 4) $e $c $d $(oct A2 A3 4) $d"
    local kick_bar="k/1.5 k/.5@.8 k/2"
    local snare_bar="-/1 s/1 -/1 s/1" snare_fill="-/1 s/1 -/1 s/.25@.5 s/.25@.6 s/.25@.75 s/.25@.9"
    local kick snare hat_bar hat_open hats
    kick="$(rep 24 "$kick_bar")"
    snare="$(rep 7 "$snare_bar") $snare_fill $(rep 7 "$snare_bar") $snare_fill $(rep 7 "$snare_bar") $snare_fill"
    hat_bar="$(rep 4 "h/.5@.8 h/.5@.5")"
    hat_open="o/.5@.8 h/.5@.5 $(rep 3 "h/.5@.8 h/.5@.5")"
    hats="$hat_open $(rep 7 "$hat_bar") $hat_open $(rep 7 "$hat_bar") $hat_open $(rep 7 "$hat_bar")"

    voice "$v.mel.wav" match-melody $bpm $beats lead 0.55 0.0 "$mel_a $mel_a2 $mel_b"
    voice "$v.stab.wav" match-stabs $bpm $beats pluck 0.50 -0.3 "$stabs"
    voice "$v.pad.wav" match-pad $bpm $beats pad 0.18 0.3 "$pad"
    voice "$v.bass.wav" match-bass $bpm $beats bass2 0.32 0.0 "$bass"
    voice "$v.kick.wav" match-kick $bpm $beats drums 0.40 0.0 "$kick"
    voice "$v.snare.wav" match-snare $bpm $beats drums 0.42 0.1 "$snare"
    voice "$v.hats.wav" match-hats $bpm $beats drums 0.26 0.35 "$hats"
    finish_music "$OUT/BGM/18. Lobby.ogg" $bpm $beats "30 50 60 80 10" \
        "$v".{mel,stab,pad,bass,kick,snare,hats}.wav
}

# ---------------------------------------------------------------------------------------------
# Effects. Each writes a mono float file; finish_effect normalises and encodes it.

finish_effect() {
    local src=$1 name=$2
    mkdir -p "$OUT/Etc"
    sx "$src" -r "$RATE" -c 1 -C "$EFFECT_QUALITY" "$OUT/Etc/$name.ogg" gain -n "$EFFECT_PEAK"
}

# A tone of LEN seconds at FREQ (or a sweep "F1/F2") decaying DB per second, with optional
# start delay: tone OUT WAVE FREQ LEN DB VOL [DELAY].
tone() {
    local out=$1 wave=$2 f=$3 len=$4 db=$5 vol=$6 delay=${7:-0} n
    n=$(awk -v l="$len" -v r="$RATE" 'BEGIN { printf "%d", l * r }')
    sx $(null_in) "${F32[@]}" "$out" synth ${n}s "$wave" "$f" $(decay "$db" "$n") \
        $(env_ar "$(ms 4)" "$(ms 20)" "$n") vol "$vol" pad "$delay"
}

# A bell-like note: partials 1, 2 and 3 decaying at different rates.
bell() {
    local out=$1 f=$2 len=$3 vol=$4 delay=${5:-0} n
    n=$(awk -v l="$len" -v r="$RATE" 'BEGIN { printf "%d", l * r }')
    sx $(null_in 3) "${F32[@]}" "$out" synth ${n}s sine "$f" sine "$(calc "$f*2")" sine "$(calc "$f*3")" \
        synth ${n}s exp amod "$(calc "$RATE/$n")" 0 0 0 "$(calc "15*$len/2")" \
        exp amod "$(calc "$RATE/$n")" 0 0 0 "$(calc "30*$len/2")" \
        exp amod "$(calc "$RATE/$n")" 0 0 0 "$(calc "50*$len/2")" \
        remix 1v0.6,2v0.25,3v0.1 $(env_ar "$(ms 2)" "$(ms 40)" "$n") vol "$vol" pad "$delay"
}

# Mixes at half level each so that the sum stays below full scale; finish_effect normalises.
mix_to() {
    local out=$1 inputs=()
    shift
    for f in "$@"; do inputs+=(-v 0.5 "$f"); done
    sx -m "${inputs[@]}" "${F32[@]}" "$out"
}

make_effects() {
    local e="$TMP/fx"

    # ButtonClick3: a short soft pop, about 70 ms.
    tone "$e.click.a.wav" sine 1300/600 0.07 90 0.8
    tone "$e.click.b.wav" triangle 420/300 0.05 80 0.35
    mix_to "$e.click.wav" "$e.click.a.wav" "$e.click.b.wav"
    finish_effect "$e.click.wav" "ButtonClick3"

    # Sfx_Button_Touch: a light wooden tap with a soft high ring, about 0.12 s.
    tone "$e.touch.a.wav" triangle 900/500 0.05 70 0.7
    bell "$e.touch.b.wav" 1760.00 0.12 0.25 0.01
    mix_to "$e.touch.wav" "$e.touch.a.wav" "$e.touch.b.wav"
    sx "$e.touch.wav" -r "$RATE" -c 1 -C "$EFFECT_QUALITY" "$ROOT/assets/Sfx_Button_Touch.ogg" gain -n "$EFFECT_PEAK"

    # DestroyBlock: a bubbly pop followed by a quick sparkle of high bell notes, about 0.3 s.
    tone "$e.pop.a.wav" sine 300/1000 0.06 40 0.7
    bell "$e.pop.b.wav" 1567.98 0.22 0.35 0.04
    bell "$e.pop.c.wav" 2093.00 0.20 0.30 0.08
    bell "$e.pop.d.wav" 2637.02 0.18 0.25 0.12
    mix_to "$e.pop.wav" "$e".pop.{a,b,c,d}.wav
    finish_effect "$e.pop.wav" "DestroyBlock"

    # Bomb: a round cartoon boom, a falling low tone with a soft muffled puff, about 0.6 s.
    tone "$e.bomb.a.wav" sine 180/38 0.6 18 0.75
    tone "$e.bomb.b.wav" triangle 90/45 0.45 22 0.3 0.01
    sx $(null_in) "${F32[@]}" "$e.bomb.c.wav" synth 0.5 brownnoise $(decay 30 "$(ms 500)") vol 0.5 \
        lowpass 700 lowpass 700 fade q 0.005 0.5 0.2
    mix_to "$e.bomb.wav" "$e.bomb.a.wav" "$e.bomb.b.wav" "$e.bomb.c.wav"
    finish_effect "$e.bomb.wav" "Bomb"

    # WrongBlock: a gentle low wooden "bonk", about 0.25 s.
    tone "$e.bonk.a.wav" sine 240/150 0.25 40 0.75
    tone "$e.bonk.b.wav" sine 560/420 0.12 70 0.2
    mix_to "$e.bonk.wav" "$e.bonk.a.wav" "$e.bonk.b.wav"
    finish_effect "$e.bonk.wav" "WrongBlock"

    # StoneBlock: a soft, muffled knock on stone, quieter and shorter than the bonk, about 0.15 s.
    tone "$e.knock.a.wav" sine 190/160 0.15 60 0.55
    tone "$e.knock.b.wav" triangle 380/330 0.06 90 0.12
    mix_to "$e.knock.wav" "$e.knock.a.wav" "$e.knock.b.wav"
    finish_effect "$e.knock.wav" "StoneBlock"

    # 18. QuizBoard: a soft whoosh, noise rising through four bands, with a faint glide, 0.5 s.
    local i=0 band
    for band in 450 900 1800 3600; do
        sx $(null_in) "${F32[@]}" "$e.whoosh.$i.wav" synth 0.26 pinknoise vol 0.5 bandpass "$band" 2q \
            lowpass 6000 fade h 0.1 0.26 0.14 pad "$(calc "$i * 0.08")"
        i=$((i + 1))
    done
    tone "$e.whoosh.g.wav" sine 260/700 0.42 6 0.06 0.03
    mix_to "$e.whoosh.wav" "$e".whoosh.{0,1,2,3,g}.wav
    sx "$e.whoosh.wav" "${F32[@]}" "$e.whoosh.f.wav" fade q 0.01 0.5 0.08
    finish_effect "$e.whoosh.f.wav" "18. QuizBoard"

    # 18. CorrectAnswer: a happy rising arpeggio C E G C, the top note ringing, about 0.8 s.
    bell "$e.right.a.wav" 523.25 0.25 0.5 0
    bell "$e.right.b.wav" 659.26 0.25 0.5 0.09
    bell "$e.right.c.wav" 783.99 0.25 0.5 0.18
    bell "$e.right.d.wav" 1046.50 0.53 0.6 0.27
    mix_to "$e.right.wav" "$e".right.{a,b,c,d}.wav
    finish_effect "$e.right.wav" "18. CorrectAnswer"

    # 18. WrongAnswer: a soft descending "uh-oh", G4 then a sagging E4, about 0.6 s.
    sx $(null_in 2) "${F32[@]}" "$e.wrong.a.wav" synth 0.22 triangle 392.00 sine 392.00 remix 1v0.5,2v0.4 \
        fade q 0.02 0.22 0.06
    sx $(null_in 2) "${F32[@]}" "$e.wrong.b.wav" synth 0.36 triangle 329.63/311.13 sine 329.63/311.13 \
        remix 1v0.5,2v0.4 fade q 0.02 0.36 0.2 pad 0.24
    mix_to "$e.wrong.wav" "$e.wrong.a.wav" "$e.wrong.b.wav"
    finish_effect "$e.wrong.wav" "18. WrongAnswer"
}

# ---------------------------------------------------------------------------------------------
# Report: duration, size, peak and, for music, the loop seam (the step from the last sample to
# the first against the largest step anywhere in the file; a click would stand out above it).

check() {
    local f dur size peak
    printf '%-30s %8s %9s %9s  %s\n' "file" "seconds" "bytes" "peak dB" "loop seam"
    while IFS= read -r -d '' f; do
        dur=$(soxi -D "$f")
        size=$(stat -c %s "$f")
        peak=$(sox "$f" -n stat 2>&1 | awk '/Maximum amplitude/ { mx = $3 } /Minimum amplitude/ { mn = -$3 }
            END { p = mx > mn ? mx : mn; printf "%.2f", 20 * log(p) / log(10) }')
        local seam=""
        if [[ $f == */BGM/* ]]; then
            seam=$(sox "$f" -t dat - | awk '
                /^;/ { next }
                { n++; for (c = 2; c <= NF; c++) {
                      v = $c + 0
                      if (n == 1) first[c] = v
                      else { d = v - last[c]; if (d < 0) d = -d; if (d > maxd) maxd = d; sum += d; cnt++ }
                      last[c] = v } }
                END { for (c in first) { d = last[c] - first[c]; if (d < 0) d = -d; if (d > seam) seam = d }
                      printf "step %.4f (mean %.4f, max %.4f)", seam, sum / cnt, maxd }')
        fi
        printf '%-30s %8.3f %9d %9s  %s\n' "${f#"$OUT"/}" "$dur" "$size" "$peak" "$seam"
    done < <({ find "$OUT" -name '*.ogg' -print0; find "$ROOT/assets" -maxdepth 1 -name '*.ogg' -print0; } | sort -z)
}

if [[ ${1:-} == --check ]]; then
    [[ -d $OUT ]] || die "no sounds under $OUT yet; run without --check first"
    check
    exit 0
fi
[[ $# -eq 0 ]] || die "usage: $0 [--check]"

TMP="$(mktemp -d "${TMPDIR:-/tmp}/make-sounds.XXXXXX")"
trap 'rm -rf "$TMP"' EXIT

mkdir -p "$OUT/BGM" "$OUT/Etc"
make_effects
make_lobby_music
make_match_music
check
