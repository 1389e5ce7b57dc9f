<?xml version="1.0" encoding="UTF-8"?>

<Instrument>
  <Group GROUP_NAME="Strings" GROUP_ID="0123456789abcdef0123456789abcdef"/>
  <Region sample="/samples/violin C4.wav" lokey="55" hikey="62" lovel="1" hivel="127"
          pitch_keycenter="60" loop_start="4410" loop_end="44100" xfade="200" tune="-3"
          delay="0" volume="-6" pan="-20" ampeg_vel2attack="0" ampeg_attack="0.01"
          ampeg_hold="0" ampeg_decay="0.5" ampeg_sustain="80" ampeg_release="0.3"
          amp_veltrack="100" pitchlfo_shape="sine" pitchlfo_delay="0.2" pitchlfo_fade="0.5"
          pitchlfo_freq="5.5" pitchlfo_depth="12" amplfo_shape="triangle" amplfo_delay="0"
          amplfo_fade="0" amplfo_freq="0" amplfo_depth="0" bend_up="200" bend_down="200"
          pitch_keytrack="100" pitch_veltrack="0" offset="12" GROUP_ID="0123456789abcdef0123456789abcdef">
    <filter type="lowpass" freq="1000" q="0.7" gain="1"/>
  </Region>
  <Region sample="/samples/violin G4.wav" lokey="63" hikey="70"/>
</Instrument>
