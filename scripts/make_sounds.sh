#!/bin/sh
# Makes the game's sounds (audio sheet rows 10001-10008) with sox. Run by hand when a sound changes; the
# output is committed. Everything is mono, 22050 Hz, 16-bit PCM WAV, and repeatable (same bytes every run).
#
#   10001 bgm_main.wav        background music, 6.4 s, loops without a seam (every note dies out in its slot)
#   10002 ui_click.wav        button click
#   10003 bow_draw.wav        pressing to aim: the bow string drawn
#   10004 arrow_shot.wav      the arrow released: twang and whoosh
#   10005 arrow_hit_body.wav  a hit on a character
#   10006 arrow_hit_wood.wav  a shot that hit nothing alive
#   10007 reward_ding.wav     a weapon or reward shown
#   10008 weapon_forge.wav    a forge step: anvil clang
set -e
cd "$(dirname "$0")/.."
out=content/uiproject/Assets/QBundles/Audio
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# -R: repeatable noise; -D: no dither, so silence stays zero.
SOX="sox -R -D"
FMT="-r 22050 -c 1 -b 16"

# One plucked note of a length; frequencies as semitones from A4 (%n).
note() { # file seconds semitones gain
  $SOX -n $FMT "$1" synth "$2" pluck "%$3" fade 0.005 "$2" 0.3 gain "$4"
}
rest() { # file seconds
  $SOX -n $FMT "$1" trim 0 "$2"
}

# ---- 10001: four bars of 0.4 s beats, melody over a bass line.
i=0
for n in 7 10 12 10  7 5 3 5  7 10 7 5  3 5 3 r; do
  i=$((i + 1))
  f=$(printf '%s/m%02d.wav' "$tmp" "$i")
  if [ "$n" = r ]; then rest "$f" 0.4; else note "$f" 0.4 "$n" -9; fi
done
$SOX $tmp/m*.wav $FMT "$tmp/melody.wav"
i=0
for n in -21 -21 -24 -24 -28 -28 -26 -26; do
  i=$((i + 1))
  $SOX -n $FMT "$(printf '%s/b%02d.wav' "$tmp" "$i")" synth 0.8 sine "%$n" fade 0.01 0.8 0.5 gain -12
done
$SOX $tmp/b*.wav $FMT "$tmp/bass.wav"
$SOX -m "$tmp/melody.wav" "$tmp/bass.wav" $FMT "$out/bgm_main.wav" gain -n -3

# ---- 10002: a short bright tick.
$SOX -n $FMT "$out/ui_click.wav" synth 0.04 square 1800 fade 0 0.04 0.035 gain -n -8

# ---- 10003: the string creaks up as the bow bends.
$SOX -n $FMT "$out/bow_draw.wav" synth 0.5 sawtooth 170-330 lowpass 1400 tremolo 22 50 \
  fade 0.05 0.5 0.12 gain -n -9

# ---- 10004: twang plus a falling whoosh.
$SOX -n $FMT "$tmp/twang.wav" synth 0.35 pluck %-14 fade 0 0.35 0.3 gain -6
$SOX -n $FMT "$tmp/whoosh.wav" synth 0.35 pinknoise bandpass 2500 1.2o fade 0.02 0.35 0.3 gain -4
$SOX -m "$tmp/twang.wav" "$tmp/whoosh.wav" $FMT "$out/arrow_shot.wav" gain -n -4

# ---- 10005: a dull thump with a short scuff.
$SOX -n $FMT "$tmp/thump.wav" synth 0.22 sine 140-45 fade 0 0.22 0.2
$SOX -n $FMT "$tmp/scuff.wav" synth 0.08 brownnoise lowpass 1500 fade 0 0.08 0.07 pad 0 0.14 gain -6
$SOX -m "$tmp/thump.wav" "$tmp/scuff.wav" $FMT "$out/arrow_hit_body.wav" gain -n -4

# ---- 10006: the arrow thunks into wood.
$SOX -n $FMT "$tmp/knock.wav" synth 0.16 sine 420-170 fade 0 0.16 0.15
$SOX -n $FMT "$tmp/crack.wav" synth 0.25 brownnoise lowpass 900 fade 0 0.25 0.23 gain -4
$SOX -m "$tmp/knock.wav" "$tmp/crack.wav" $FMT "$out/arrow_hit_wood.wav" gain -n -4

# ---- 10007: a rising two-note chime.
$SOX -n $FMT "$tmp/d1.wav" synth 0.12 sine %15 fade 0 0.12 0.04
$SOX -n $FMT "$tmp/d2.wav" synth 0.45 sine %22 fade 0 0.45 0.4
$SOX "$tmp/d1.wav" "$tmp/d2.wav" $FMT "$out/reward_ding.wav" gain -n -5

# ---- 10008: an anvil: inharmonic partials ringing out.
$SOX -n $FMT "$tmp/a1.wav" synth 0.7 sine 880 fade 0 0.7 0.68
$SOX -n $FMT "$tmp/a2.wav" synth 0.7 sine 1247 fade 0 0.7 0.5 gain -4
$SOX -n $FMT "$tmp/a3.wav" synth 0.7 sine 2390 fade 0 0.7 0.3 gain -8
$SOX -n $FMT "$tmp/a4.wav" synth 0.03 whitenoise fade 0 0.03 0.03 pad 0 0.67 gain -6
$SOX -m "$tmp/a1.wav" "$tmp/a2.wav" "$tmp/a3.wav" "$tmp/a4.wav" $FMT "$out/weapon_forge.wav" gain -n -4

ls -l "$out"
du -cb "$out"/*.wav | tail -1
