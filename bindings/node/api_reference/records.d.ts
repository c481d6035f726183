// The records and unions that the method signatures name, as the binding's
// conversions read and write them (conventions.cpp and the method families
// in engine_binding_impl/). The enumerations of enums.cpp are added beside
// these when index.d.ts is made.

/**
 * A block id: a 32-bit unsigned integer. 4294967295 (2^32 - 1) stands for no
 * block: getFill, getShape, getBlur and the animation getters answer it for a
 * block without one.
 */
export type BlockId = number;

/**
 * The Node.js Buffer that saveBlocksToArchive answers: the Buffer type of
 * @types/node where that is loaded, else the Uint8Array it is. Nothing
 * global is declared here, so the declarations check beside any version of
 * @types/node.
 */
export type NodeBuffer = typeof globalThis extends { Buffer: { prototype: infer B } } ? B : Uint8Array;

/** How a colour is stored: sRGB (0), CMYK (1) or a spot colour (2), in `components` x, y, z, w. */
export interface Color {
  colorSpace: number;
  components: { x: number; y: number; z: number; w: number };
  spotColorName: string;
  tint: number;
  externalReference: string;
}
/** A colour argument: keys left out take their defaults (sRGB, components 0, tint 1, empty names), but at least one of them must be there; a setter keeps only what its space uses (no components for a spot colour, no spot colour name for another). */
export type ColorInput = Partial<Omit<Color, 'components'>> & { components?: Partial<Color['components']> } &
  ({ colorSpace: number } | { components: Partial<Color['components']> } | { tint: number } | { spotColorName: string } |
    { externalReference: string });
/** A colour as four numbers, each 0 to 1. */
export interface RGBA { r: number; g: number; b: number; a: number }
/** setFillSolidColor's colour: a missing `a` is opaque. */
export interface RGBAInput { r: number; g: number; b: number; a?: number }
export interface GradientColorStop { stop: number; color: Color }
export interface GradientColorStopInput { stop: number; color: ColorInput }

/** Export settings; keys left out keep their defaults. */
export interface ExportOptions {
  targetWidth?: number;
  targetHeight?: number;
  useTargetSize?: boolean;
  jpegQuality?: number;
  webpQuality?: number;
  pngCompressionLevel?: number;
  exportPdfWithHighCompatibility?: boolean;
  exportPdfWithDeviceCMYK?: boolean;
  exportPdfWithUnderlayer?: boolean;
  underlayerSpotColorName?: string;
  underlayerOffset?: number;
  underlayerRenderRatio?: number;
  underlayerMaxError?: number;
  allowTextOverhang?: boolean;
}
/** The colour-mask export reads the same keys but these three. */
export type ColorMaskExportOptions = Omit<ExportOptions, 'exportPdfWithDeviceCMYK' | 'underlayerRenderRatio' | 'underlayerMaxError'>;
export type ExportMimeType =
  | 'image/png' | 'image/jpeg' | 'image/webp' | 'image/x-tga' | 'application/octet-stream' | 'image/svg+xml'
  | 'application/pdf';
/** Audio export settings: 48000 Hz and 2 channels are the only ones accepted. */
export interface ExportAudioOptions { sampleRate?: number; numberOfChannels?: number; skipEncoding?: boolean }
export type ExportAudioMimeType = 'audio/wav' | 'audio/mp4' | 'audio/x-m4a';
/** h264Profile and h264Level only shape the codec string; the stream's profile is the encoder's own (Constrained Baseline with openh264enc; QOR_AV_OVERRIDE_H264_ENCODER names another encoder). */
export interface ExportVideoOptions { h264Profile?: number; h264Level?: number; videoBitrate?: number; audioBitrate?: number; framerate?: number; useTargetSize?: boolean; targetWidth?: number; targetHeight?: number; allowTextOverhang?: boolean }
export interface BufferEntry { uri: string; data: Uint8Array | ArrayBuffer }
/**
 * Compression of a saved scene: format 1 compresses with zstd (a "QOR2" text), 0 (the default) or any other
 * number saves it uncompressed; level 0 is the fastest, 1 (the default) normal, 2 the strongest, any other
 * zstd's own default (as 1). Numbers are cut to their low 8 bits (257 is 1); other types keep the defaults.
 */
export interface SaveSceneOptions { compression?: { format?: number; level?: number } }

/** A font of a typeface. */
export interface Font { uri: string; subFamily: string; weight: FontWeight; style: FontStyle }
/** A typeface: a family name and its fonts. */
export interface Typeface { name: string; fonts: Font[] }
/** One rendition of an image or video fill. */
export interface Source { uri: string; width: number; height: number }
/** Vertical metrics of a font file, in font units. */
export interface FontMetrics {
  ascender: number;
  descender: number;
  unitsPerEm: number;
  lineGap: number;
  capHeight: number;
  xHeight: number;
  underlineOffset: number;
  underlineSize: number;
  strikeoutOffset: number;
  strikeoutSize: number;
}

export type BlockEventType = 'Created' | 'Updated' | 'Destroyed';
export interface BlockEvent { block: BlockId; type: BlockEventType }
export type BlockState =
  | { type: 'Ready' }
  | { type: 'Pending'; progress: number }
  | { type: 'Error'; errorType: BlockStateErrorType };

export interface Flip { horizontal: boolean; vertical: boolean }
export interface BoundingBox { x: number; y: number; width: number; height: number }
export interface CharacterInkBox { x: number; y: number; width: number; height: number; baselineY: number }
export interface TextCursorRange { from: number; to: number }
export interface TextStartEnd { start: number; end: number }
export interface SafeAreaInsets { left: number; top: number; right: number; bottom: number }
export type CursorType = 'Arrow' | 'Move' | 'MoveNotPermitted' | 'Resize' | 'Rotate' | 'Text';

export interface TextDecoration {
  lines: TextDecorationLine[];
  style: TextDecorationStyle;
  underlineColor?: Color;
  underlineThickness: number;
  underlineOffset: number;
  skipInk: boolean;
}
/** A decoration argument: keys left out (or of another type) keep their defaults. */
export type TextDecorationInput = Partial<Omit<TextDecoration, 'underlineColor'>> & { underlineColor?: ColorInput };
export type SizeMode = PositionMode;
export type PropertyType = 'Bool' | 'Int' | 'Float' | 'String' | 'Color' | 'Enum' | 'Struct' | 'Double' | 'SourceSet';
export interface TrackingMetadata { userId: string; deviceId: string; sessionId: string; endpoint: string }
export type RenderDevice = 'auto' | 'gpu' | 'cpu';

/**
 * Creates an engine. `basePath` is where relative URIs, the `bundle://`
 * files (the default font among them) and the default emoji font resolve;
 * `renderDevice` picks the drawing context ("auto": GPU, else CPU).
 */
export function createEngine(basePath?: string, renderDevice?: RenderDevice): VantorEngine;

/**
 * Calls `engine.update()` every `intervalMs` milliseconds until `promise`
 * settles and returns its result: the engine's promises settle during
 * update(), so a script that awaits one keeps the frame loop going with it.
 */
export function pump<T>(engine: VantorEngine, promise: Promise<T>, intervalMs?: number): Promise<T>;

/** One audio track of a video, as getAudioInfoFromVideo lists it. */
export interface AudioTrackInfo {
  audioCodec: string;
  channels: number;
  sampleRate: number;
  /** Seconds. */
  audioDuration: number;
  numAudioPackets: number;
  numAudioFrames: number;
  trackName: string;
  /** The index in the file's track table. */
  trackIndex: number;
  language: string;
}

// Asset sources.
export type AssetColor =
  | { colorSpace: 'sRGB'; r: number; g: number; b: number }
  | { colorSpace: 'CMYK'; c: number; m: number; y: number; k: number }
  | { colorSpace: 'SpotColor'; name: string; externalReference: string; representation: AssetColor };
export type AssetTransformPreset =
  | { type: 'FixedAspectRatio'; width: number; height: number }
  | { type: 'FreeAspectRatio' }
  | { type: 'ContentAspectRatio' }
  | { type: 'FixedSize'; width: number; height: number; designUnit: 'Pixel' | 'Millimeter' | 'Inch' };
export interface AssetPayload {
  typeface?: { name: string; fonts: { uri: string; subFamily: string; weight: string; style: string }[] };
  sourceSet?: Source[];
  color?: AssetColor;
  transformPreset?: AssetTransformPreset;
  /** The editable properties of a result, where the source gives them (the animation presets); not read back. */
  properties?: AssetProperty[];
}
export interface AssetResult {
  id: string;
  label?: string;
  locale?: string;
  active?: boolean;
  meta?: Record<string, string>;
  groups?: string[];
  tags?: string[];
  payload?: AssetPayload;
}
export interface AssetQuery {
  query?: string;
  page?: number;
  perPage?: number;
  locale?: string;
  groups?: string[];
  excludeGroups?: string[];
  tags?: string[];
  sortingOrder?: 'None' | 'Ascending' | 'Descending';
  sortKey?: string;
  sortActiveFirst?: boolean;
  filter?: unknown[] | null;
}
export interface AssetQueryPage { assets: AssetResult[]; currentPage: number; total: number; nextPage: number }
export interface AssetDefinition {
  id: string;
  groups?: string[];
  meta?: Record<string, string>;
  label?: Record<string, string>;
  tags?: Record<string, string[]>;
  payload?: AssetPayload;
}
export type AssetProperty =
  | { property: string; type: 'Boolean' | 'boolean'; value?: boolean; defaultValue?: boolean }
  | { property: string; type: 'String' | 'string'; value?: string; defaultValue?: string }
  | { property: string; type: 'Enum' | 'enum'; value?: string; defaultValue?: string; options?: string[] }
  | {
      property: string;
      type: 'Int' | 'int' | 'Float' | 'float' | 'Double' | 'double';
      value?: number;
      defaultValue?: number;
      min?: number;
      max?: number;
      step?: number;
    };
export interface AssetNameUrl { name: string; url: string }
// The answer of a host function: handler(error) or handler(null, value).
export type AssetResultHandler<T> = (error: unknown, value?: T) => void;
export interface AssetSourceConfig {
  id: string;
  findAssets: (query: Required<AssetQuery>, handler: AssetResultHandler<Partial<AssetQueryPage>>) => void;
  fetchAsset?: (assetId: string, query: { locale: string }, handler: AssetResultHandler<AssetResult | null>) => void;
  getGroups?: (handler: AssetResultHandler<string[]>) => void;
  getSupportedMimeTypes?: () => string[];
  credits?: { name?: string; url?: string };
  license?: { name?: string; url?: string };
  applyAsset?: (asset: AssetResult, handler: AssetResultHandler<BlockId>) => void;
  applyAssetToBlock?: (asset: AssetResult, block: BlockId, handler: AssetResultHandler<void>) => void;
  applyAssetProperty?: (asset: AssetResult, property: AssetProperty, handler: AssetResultHandler<void>) => void;
  // A throw, or a returned promise that rejects, fails the addition or removal.
  addAsset?: (asset: { id: string; groups?: string[]; meta?: Record<string, string> }) => void | Promise<void>;
  removeAsset?: (assetId: string) => void | Promise<void>;
}
export interface TransientResource { uri: string; size: number }
