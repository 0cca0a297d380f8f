// The show's sound in the page: the web host posts 16-bit stereo chunks in step
// with show time, which follows the page's clock; this processor plays them on
// the audio clock. The two clocks run at nearly the same rate, so a small queue
// suffices: it starts playing once `startFrames` are queued, plays silence and
// fills again when it runs dry (the page stalled), and drops the oldest sound
// when it holds more than `mostFrames` (the audio clock fell behind).
"use strict";

const startFrames = 3072;  // about 70 ms at 44.1 kHz
const mostFrames = 17640;  // 400 ms

class ShowSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];  // Int16Array, interleaved left and right
    this.offset = 0;   // samples of chunks[0] already played
    this.queued = 0;   // stereo frames waiting
    this.playing = false;
    this.port.onmessage = (event) => {
      this.chunks.push(event.data);
      this.queued += event.data.length / 2;
      while (this.queued > mostFrames && this.chunks.length > 1) {
        const dropped = this.chunks.shift();
        this.queued -= (dropped.length - this.offset) / 2;
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const n = left.length;
    if (!this.playing && this.queued >= startFrames) this.playing = true;
    let i = 0;
    while (this.playing && i < n && this.chunks.length) {
      const chunk = this.chunks[0];
      while (i < n && this.offset < chunk.length) {
        left[i] = chunk[this.offset] / 32768;
        right[i] = chunk[this.offset + 1] / 32768;
        this.offset += 2;
        ++i;
        --this.queued;
      }
      if (this.offset >= chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    if (i < n) {
      left.fill(0, i);
      if (right !== left) right.fill(0, i);
      this.playing = false;
    }
    return true;
  }
}

registerProcessor("show-sound", ShowSound);
