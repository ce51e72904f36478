// Writes VP8 frames into a WebM file whose duration and index (cues) come before the frames, so
// that a player can seek in it by asking for the bytes of one cluster. One cluster per key frame.
// Every number is written in eight bytes: the sizes then do not depend on the values, and the
// index can be laid out before the positions it holds are known.

const ID = {
  EBML: 0x1a45dfa3, EBMLVersion: 0x4286, EBMLReadVersion: 0x42f7, EBMLMaxIDLength: 0x42f2,
  EBMLMaxSizeLength: 0x42f3, DocType: 0x4282, DocTypeVersion: 0x4287, DocTypeReadVersion: 0x4285,
  Segment: 0x18538067, SeekHead: 0x114d9b74, Seek: 0x4dbb, SeekID: 0x53ab, SeekPosition: 0x53ac,
  Info: 0x1549a966, TimecodeScale: 0x2ad7b1, Duration: 0x4489, MuxingApp: 0x4d80,
  WritingApp: 0x5741, Tracks: 0x1654ae6b, TrackEntry: 0xae, TrackNumber: 0xd7, TrackUID: 0x73c5,
  TrackType: 0x83, CodecID: 0x86, Video: 0xe0, PixelWidth: 0xb0, PixelHeight: 0xba,
  Cues: 0x1c53bb6b, CuePoint: 0xbb, CueTime: 0xb3, CueTrackPositions: 0xb7, CueTrack: 0xf7,
  CueClusterPosition: 0xf1, Cluster: 0x1f43b675, Timecode: 0xe7, SimpleBlock: 0xa3,
};

function idBytes(id) {
  const bytes = [];
  for (let rest = id; rest > 0; rest = Math.floor(rest / 256)) bytes.unshift(rest % 256);
  return Buffer.from(bytes);
}

// An element size as an eight-byte variable-length integer.
function sizeBytes(size) {
  const bytes = Buffer.alloc(8);
  bytes.writeBigUInt64BE(BigInt(size));
  bytes[0] = 0x01;
  return bytes;
}

const element = (id, ...body) => {
  const data = Buffer.concat(body);
  return Buffer.concat([idBytes(id), sizeBytes(data.length), data]);
};
const uint = (id, value) => {
  const bytes = Buffer.alloc(8);
  bytes.writeBigUInt64BE(BigInt(value));
  return element(id, bytes);
};
const float = (id, value) => {
  const bytes = Buffer.alloc(8);
  bytes.writeDoubleBE(value);
  return element(id, bytes);
};
const text = (id, value) => element(id, Buffer.from(value, 'ascii'));

function simpleBlock(frame, clusterMs) {
  const head = Buffer.alloc(4);
  head[0] = 0x81;  // track 1
  head.writeInt16BE(frame.ms - clusterMs, 1);
  head[3] = frame.key ? 0x80 : 0;
  return element(ID.SimpleBlock, head, frame.data);
}

// The clusters: each starts at a key frame; returns [{ms, bytes}].
function clusters(frames) {
  const groups = [];
  for (const frame of frames) {
    if (frame.key || groups.length === 0) groups.push({ ms: frame.ms, frames: [] });
    groups.at(-1).frames.push(frame);
  }
  return groups.map((g) => ({
    ms: g.ms,
    bytes: element(ID.Cluster, uint(ID.Timecode, g.ms), ...g.frames.map((f) => simpleBlock(f, g.ms))),
  }));
}

function cues(clusterList, positions) {
  return element(ID.Cues, ...clusterList.map((c, i) => element(ID.CuePoint,
    uint(ID.CueTime, c.ms),
    element(ID.CueTrackPositions, uint(ID.CueTrack, 1), uint(ID.CueClusterPosition, positions[i])))));
}

function seekHead(entries) {
  return element(ID.SeekHead, ...entries.map(([id, position]) => element(ID.Seek,
    element(ID.SeekID, idBytes(id)), uint(ID.SeekPosition, position))));
}

// frames: [{key, ms, data}] in order, the first a key frame. Returns the file's bytes.
export function webmFile(frames, width, height, durationMs) {
  const header = element(ID.EBML, uint(ID.EBMLVersion, 1), uint(ID.EBMLReadVersion, 1),
    uint(ID.EBMLMaxIDLength, 4), uint(ID.EBMLMaxSizeLength, 8), text(ID.DocType, 'webm'),
    uint(ID.DocTypeVersion, 2), uint(ID.DocTypeReadVersion, 2));
  const info = element(ID.Info, uint(ID.TimecodeScale, 1000000), float(ID.Duration, durationMs),
    text(ID.MuxingApp, 'taliven-e2e'), text(ID.WritingApp, 'taliven-e2e'));
  const tracks = element(ID.Tracks, element(ID.TrackEntry, uint(ID.TrackNumber, 1),
    uint(ID.TrackUID, 1), uint(ID.TrackType, 1), text(ID.CodecID, 'V_VP8'),
    element(ID.Video, uint(ID.PixelWidth, width), uint(ID.PixelHeight, height))));
  const clusterList = clusters(frames);

  // Positions count from the start of the segment's data; the sizes are known beforehand.
  const headLength = seekHead([[ID.Info, 0], [ID.Tracks, 0], [ID.Cues, 0]]).length;
  const infoAt = headLength;
  const tracksAt = infoAt + info.length;
  const cuesAt = tracksAt + tracks.length;
  const positions = [];
  let at = cuesAt + cues(clusterList, clusterList.map(() => 0)).length;
  for (const c of clusterList) {
    positions.push(at);
    at += c.bytes.length;
  }
  const segment = element(ID.Segment,
    seekHead([[ID.Info, infoAt], [ID.Tracks, tracksAt], [ID.Cues, cuesAt]]), info, tracks,
    cues(clusterList, positions), ...clusterList.map((c) => c.bytes));
  return Buffer.concat([header, segment]);
}
