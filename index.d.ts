// The type declarations of the Vantor engine's Node.js module. Made by
// scripts/api_reference.js from the method table and the signatures beside
// it (bindings/node/engine_binding_impl/); do not edit: edit those and build.

// The enumerations of the binding (bindings/node/engine_binding_impl/enums.cpp).
export type PositionMode = 'Absolute' | 'Percent' | 'Auto';
export type HorizontalBlockAlignment = 'Left' | 'Right' | 'Center';
export type VerticalBlockAlignment = 'Top' | 'Bottom' | 'Center';
export type BooleanOperation = 'Difference' | 'Intersection' | 'Union' | 'XOR';
export type ContentFillMode = 'Crop' | 'Cover' | 'Contain';
export type HorizontalContentFillAlignment = 'Left' | 'Center' | 'Right';
export type VerticalContentFillAlignment = 'Top' | 'Center' | 'Bottom';
export type BlendMode = 'PassThrough' | 'Normal' | 'Darken' | 'Multiply' | 'ColorBurn' | 'LinearBurn' | 'DarkenColor' | 'Lighten' | 'Screen' | 'ColorDodge' | 'LinearDodge' | 'LightenColor' | 'Overlay' | 'SoftLight' | 'HardLight' | 'VividLight' | 'LinearLight' | 'PinLight' | 'HardMix' | 'Difference' | 'Exclusion' | 'Subtract' | 'Divide' | 'Hue' | 'Saturation' | 'Color' | 'Luminosity';
export type StrokeStyle = 'Dashed' | 'DashedRound' | 'Dotted' | 'LongDashed' | 'LongDashedRound' | 'Solid';
export type StrokePosition = 'Center' | 'Inner' | 'Outer';
export type StrokeCornerGeometry = 'Bevel' | 'Miter' | 'Round';
export type StrokeCap = 'Butt' | 'Round' | 'Square';
export type SceneLayout = 'Free' | 'VerticalStack' | 'HorizontalStack' | 'DepthStack';
export type AnimationEasing = 'Linear' | 'EaseIn' | 'EaseOut' | 'EaseInOut' | 'EaseInQuart' | 'EaseOutQuart' | 'EaseInOutQuart' | 'EaseInQuint' | 'EaseOutQuint' | 'EaseInOutQuint' | 'EaseInBack' | 'EaseOutBack' | 'EaseInOutBack' | 'EaseInSpring' | 'EaseOutSpring' | 'EaseInOutSpring';
export type DesignUnit = 'Pixel' | 'Millimeter' | 'Inch';
export type FontWeight = 'thin' | 'extraLight' | 'light' | 'Light' | 'normal' | 'medium' | 'semiBold' | 'bold' | 'extraBold' | 'heavy';
export type TextCase = 'Normal' | 'Uppercase' | 'Lowercase' | 'Titlecase';
export type HorizontalTextAlignment = 'Left' | 'Right' | 'Center' | 'Auto';
export type FontStyle = 'normal' | 'italic';
export type ListStyle = 'None' | 'Unordered' | 'Ordered';
export type SceneMode = 'Design' | 'Video';
export type FontSizeUnit = 'Pixel' | 'Point';
export type CutoutOperation = 'Difference' | 'Intersection' | 'Union' | 'XOR';
export type CutoutType = 'Solid' | 'Dashed';
export type TextDecorationLine = 'None' | 'Underline' | 'Strikethrough' | 'Overline';
export type TextDecorationStyle = 'Solid' | 'Double' | 'Dotted' | 'Dashed' | 'Wavy';
export type ZoomAutoFitAxis = 'Both' | 'Horizontal' | 'Vertical';
export type GlobalScopeState = 'Allow' | 'Deny' | 'Defer';
export type BlockStateType = 'Ready' | 'Error' | 'Pending';
export type BlockStateErrorType = 'AudioDecoding' | 'ImageDecoding' | 'FileFetch' | 'Unknown' | 'VideoDecoding';

// The type names the engine registers, by the short name that create,
// createShape, createFill, createEffect, createBlur and createAnimation complete
// to "//velmar.qor/<family>/<name>" (scenes come from createScene, groups from
// group; stacks and cameras are the engine's own).
export type BlockType = 'page' | 'text' | 'audio' | 'track' | 'cutout' | 'caption' | 'metrics' | 'graphic' | 'captionTrack';
export type ShapeType = 'vector_path' | 'rect' | 'ellipse' | 'line' | 'star' | 'polygon';
export type FillType = 'color' | 'gradient/linear' | 'gradient/radial' | 'gradient/conical' | 'image' | 'video' | 'pixelStream';
export type EffectType = 'adjustments' | 'cross_cut' | 'lut_filter' | 'duotone_filter' | 'hsp_selective_adjustments' | 'pixelize' | 'radial_pixel' | 'liquid' | 'outliner' | 'dot_pattern' | 'posterize' | 'tv_glitch' | 'half_tone' | 'linocut' | 'shifter' | 'mirror' | 'glow' | 'vignette' | 'tilt_shift' | 'extrude_blur' | 'sharpie' | 'mask_color' | 'recolor' | 'green_screen';
export type BlurType = 'uniform' | 'linear' | 'mirrored' | 'radial';
export type AnimationType = 'blur' | 'baseline' | 'crop_zoom' | 'blur_loop' | 'breathing_loop' | 'block_swipe_text' | 'fade' | 'slide' | 'pan' | 'wipe' | 'zoom' | 'grow' | 'pop' | 'spin' | 'ken_burns' | 'fade_loop' | 'jump_loop' | 'pulsating_loop' | 'sway_loop' | 'spin_loop' | 'squeeze_loop' | 'scale_loop' | 'merge_text' | 'spread_text' | 'typewriter_text';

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

/** An engine: every method the module builds. See docs/api.md. */
export declare class VantorEngine {
  private constructor();

  // ---- The engine object ----
  /** Runs one frame: systems, layout, loading and the callbacks of finished work; promises of the engine settle during it. True when the frame changed something (the scene, or work that waits); false for a frame with nothing to do, and for every frame once disposed. */
  update(): boolean;
  /** Destroys the engine; every later call but update and dispose throws "Engine has been disposed". Work still running is answered with that error: its promises reject, and the result callback of an export and the callback of a sequence not cancelled are called once more with it. An answer already on its way (a save or an export that finished inside its call, a refusal, a frame delivered before) still arrives as it is. Called from a function the engine calls while it works (a synchronous URI resolver during update(), a host source's getSupportedMimeTypes), it takes effect for every later call at once, and the engine goes when the call that ran the function returns: what that call still finishes is answered with the error too. */
  dispose(): void;

  // ---- Scenes ----
  /** Creates an empty scene (design unit Pixel, font sizes in points, 300 DPI; layout Free unless given). */
  createScene(layout?: SceneLayout): BlockId;
  /** Creates an empty scene in the free layout, as createScene does. */
  createVideoScene(): BlockId;
  /** Loads an image and creates a scene around it: a page of the image's size filled with the image, framed by the camera at the next update (DPI 300 and pixel scale factor 1 unless given); rejects, before loading anything, a DPI or pixel scale factor that the scene's setters refuse (NaN, an infinity, 0 or less), with their words and the number as passed, so that the scene saves, loads and exports again. A DPI or pixel scale factor given as anything but a number (a numeric string, null) throws a TypeError, as setFloat does; undefined stands for the default. */
  createSceneFromImage(uri: string, dpi?: number, pixelScaleFactor?: number): Promise<BlockId>;
  /** Loads a video and creates a scene around it: a page of the video's size and duration with a track holding a graphic that shows it. */
  createSceneFromVideo(uri: string): Promise<BlockId>;
  /** Loads a saved scene and resolves with its id; with waitForResources only once its resources have loaded. */
  loadSceneFromString(content: string, applyDocumentSettings?: boolean, waitForResources?: boolean): Promise<BlockId>;
  /** Fetches a scene document (a relative URL resolves against the base path) and loads it. A scene that loads ends the scene and block loads still fetching, which reject ("[another scene was loaded] Could not load scene from …"); documents that arrive in one update load in the order of their calls, the last call's scene staying. */
  loadSceneFromURL(url: string, applyDocumentSettings?: boolean, waitForResources?: boolean): Promise<BlockId>;
  /** Saves the scene as a document string ("QOR1" envelope, or "QOR2" compressed with zstd: options.compression.format 1, at level 0 fastest, 1 normal, 2 strongest, any other zstd's default; kept in the "QOR1" envelope where the compressed document would grow beyond the budgets "documents/maxDecompressedSize" and "documents/maxCompressionRatio" as it is loaded); rejects when the text would be longer than a JavaScript string holds (a compressed save is many times shorter). The scene is laid out first, as a load of the document lays it out (nothing runs during playback), so that a text saved before its first update(), or changed since, holds the frame its load gives and save, load and save agree. */
  saveSceneToString(scene: BlockId, options?: SaveSceneOptions): Promise<string>;
  /** Loads a scene archive (a ZIP with the document and the bytes of its resources); its resources are served from in-memory buffers. */
  loadSceneFromArchiveURL(url: string, applyDocumentSettings?: boolean, waitForResources?: boolean): Promise<BlockId>;
  /** Saves the scene with the bytes of every resource it references as a ZIP archive, in a Uint8Array. */
  saveSceneToArchive(scene: BlockId): Promise<Uint8Array>;
  /** Applies a saved scene to the current scene as a template: its pages take the size of the scene's pages (their own in a scene without a page of fixed size) and its measures the scene's design unit; it loads as a scene, which clears the undo history. */
  applyTemplateFromString(content: string): Promise<void>;
  /** Fetches a saved scene and applies it to the current scene as a template. */
  applyTemplateFromURL(url: string): Promise<void>;

  // ---- Events ----
  /** Calls back once per update with the created, updated and destroyed blocks (all blocks when the list is empty); returns the subscription id. */
  subscribe(blocks: BlockId[], callback: (events: BlockEvent[]) => void): number;
  /** Ends a subscription; an unknown id is no error, a number that is no whole number from 0 to 4294967295 throws. Events reach the callback on a later turn of the event loop, so unsubscribing right after an update() drops the events that update reported: the callback is not called for them. */
  unsubscribe(subscription: number): void;
  /** Calls back once per update with the blocks whose state changed. */
  subscribeToBlockState(blocks: BlockId[], callback: (blocks: BlockId[]) => void): number;
  /** Calls back once per update in which a setting changed. */
  subscribeToSettings(callback: () => void): number;
  /** Calls back once per update in which a camera changed. */
  subscribeToZoomLevel(callback: () => void): number;
  /** Calls back once per update in which the active scene changed. */
  subscribeToActiveSceneChange(callback: () => void): number;
  /** Calls back with the new role's name, after the update that changed it. */
  subscribeToRoleChange(callback: (role: string) => void): number;
  /** Calls back once per update in which the editor state (edit mode, cursor) changed. */
  subscribeToEditorState(callback: () => void): number;
  /** Calls back once per update in which blocks were selected or deselected. */
  subscribeToSelectionChange(callback: () => void): number;
  /** Calls back with each block a click hit. */
  subscribeToBlockClicked(callback: (block: BlockId) => void): number;
  /** Calls back with the page the carousel camera now shows (only with "features/pageCarouselEnabled", which a warning recalls). */
  subscribeToCarouselPageChange(callback: (page: BlockId) => void): number;

  // ---- Block lifecycle and search ----
  /** Creates a design block of the type ("graphic", "page", "text", or a full type key), unattached, at (0, 0) and 100 x 100; a text holds "Text". */
  create(type: BlockType | string): BlockId;
  /** Creates a fill block ("color", "gradient/linear", "image", ...). */
  createFill(type: FillType | string): BlockId;
  /** Copies the block and its children; attached to the original's parent unless attachToParent is false. */
  duplicate(block: BlockId, attachToParent?: boolean): BlockId;
  /** Destroys the block and its children. */
  destroy(block: BlockId): void;
  /** Whether the id names a live design block. */
  isValid(block: BlockId): boolean;
  /** Every design block of the engine, attached or not, sorted by id. */
  findAll(): BlockId[];
  /** The blocks marked as placeholders (setPlaceholderEnabled). */
  findAllPlaceholders(): BlockId[];
  /** Blocks that belong to no scene. */
  findAllUnused(): BlockId[];
  /** The blocks of that name. */
  findByName(name: string): BlockId[];
  /** The blocks of that type. */
  findByType(type: BlockType | string): BlockId[];
  /** The blocks of that kind. */
  findByKind(kind: string): BlockId[];
  /** The scene's current page, or null. */
  getCurrentPage(scene: BlockId): BlockId | null;

  // ---- Block hierarchy ----
  /** The parent block. */
  getParent(block: BlockId): BlockId;
  /** The children in stacking order. */
  getChildren(block: BlockId): BlockId[];
  /** Inserts the child at the index (0 is the bottom). */
  insertChild(parent: BlockId, child: BlockId, index: number): void;
  /** Adds the child on top of the parent's children. */
  appendChild(parent: BlockId, child: BlockId): void;
  /** The block's full type key ("//velmar.qor/graphic"). */
  getType(block: BlockId): string;
  /** The block's kind. */
  getKind(block: BlockId): string;
  /** Sets the block's kind. */
  setKind(block: BlockId, kind: string): void;
  /** The pages of the current scene in scene order. */
  getPages(): BlockId[];

  // ---- Block documents ----
  /** Loads saved blocks (not attached to the scene) and resolves with their ids; the empty string rejects with "Cannot load from empty string." ("BINDING.CONTENT_STRING_EMPTY"). */
  loadBlocksFromString(content: string): Promise<BlockId[]>;
  /** Fetches a saved blocks document and loads it. */
  loadBlocksFromURL(url: string): Promise<BlockId[]>;
  /** Loads blocks from a block archive; their resources are served from in-memory buffers. */
  loadBlocksFromArchiveURL(url: string): Promise<BlockId[]>;
  /** Saves the blocks as a document string, the scene laid out first as for saveSceneToString; a list with an id that names no block rejects naming its place ("Block at index 1 is invalid. Can't save list."). */
  saveBlocksToString(blocks: BlockId[]): Promise<string>;
  /** Saves the blocks with the bytes of their resources as a ZIP archive, in a Node.js Buffer; a list with an id that names no block rejects as saveBlocksToString does. */
  saveBlocksToArchive(blocks: BlockId[]): Promise<NodeBuffer>;

  // ---- Name, opacity and stacking flags ----
  /** The block's name. */
  getName(block: BlockId): string;
  /** Sets the block's name. */
  setName(block: BlockId, name: string): void;
  /** The block's UUID. */
  getUUID(block: BlockId): string;
  /** The opacity, 0 to 1. */
  getOpacity(block: BlockId): number;
  /** Sets the opacity, 0 to 1. */
  setOpacity(block: BlockId, opacity: number): void;
  /** Whether the block has a stroke. */
  hasStroke(block: BlockId): boolean;
  /** Whether the stroke is drawn. */
  getStrokeEnabled(block: BlockId): boolean;
  /** Turns the stroke on or off; a line is drawn by its stroke and refuses turning it off. */
  setStrokeEnabled(block: BlockId, enabled: boolean): void;
  /** Keeps the block above its siblings. */
  setAlwaysOnTop(block: BlockId, enabled: boolean): void;
  /** Keeps the block below its siblings. */
  setAlwaysOnBottom(block: BlockId, enabled: boolean): void;
  /** Whether the block stays above its siblings. */
  isAlwaysOnTop(block: BlockId): boolean;
  /** Whether the block stays below its siblings. */
  isAlwaysOnBottom(block: BlockId): boolean;

  // ---- Properties by key ----
  /** Reads a boolean property. */
  getBool(block: BlockId, key: string): boolean;
  /** Writes a boolean property. */
  setBool(block: BlockId, key: string, value: boolean): void;
  /** Reads an integer property. */
  getInt(block: BlockId, key: string): number;
  /** Writes an integer property (a fraction, a number beyond 32 bits, NaN or an infinity is refused). */
  setInt(block: BlockId, key: string, value: number): void;
  /** Reads a float property (font sizes in the scene's font size unit). */
  getFloat(block: BlockId, key: string): number;
  /** Writes a float property, narrowed to single precision (NaN, an infinity or a number beyond the float range is refused; NaN and the infinities by the engine, naming the key: "[opacity] The value nan must be a finite number."). */
  setFloat(block: BlockId, key: string, value: number): void;
  /** Reads a double property. */
  getDouble(block: BlockId, key: string): number;
  /** Writes a double property. */
  setDouble(block: BlockId, key: string, value: number): void;
  /** Reads a string property. */
  getString(block: BlockId, key: string): string;
  /** Writes a string property ("text/text" is the text of a text block). */
  setString(block: BlockId, key: string, value: string): void;
  /** Reads a colour property. */
  getColor(block: BlockId, key: string): Color;
  /** Writes a colour property. */
  setColor(block: BlockId, key: string, color: ColorInput): void;
  /** Reads an enumeration property by name. A document may hold a stroke style, position, corner or cap by a number that names no value (one of a later engine): it loads and is saved with that number, draws as the default (Solid, Center, Miter, Butt), the typed getters (getStrokePosition and the like) name that default, and getEnum throws "<key> holds an invalid enum value.". */
  getEnum(block: BlockId, key: string): string;
  /** Writes an enumeration property by name. */
  setEnum(block: BlockId, key: string, value: string): void;
  /** The property keys of the block. */
  findAllProperties(block: BlockId): string[];
  /** The value type of a property key. */
  getPropertyType(key: string): PropertyType;
  /** Whether the key can be read. */
  isPropertyReadable(key: string): boolean;
  /** Whether the key can be written. */
  isPropertyWritable(key: string): boolean;
  /** The names an enumeration property takes. */
  getEnumValues(key: string): string[];

  // ---- Position, size and rotation ----
  /** The x position in the design unit. */
  getPositionX(block: BlockId): number;
  /** Sets the x position. */
  setPositionX(block: BlockId, value: number): void;
  /** The y position in the design unit. */
  getPositionY(block: BlockId): number;
  /** Sets the y position. */
  setPositionY(block: BlockId, value: number): void;
  /** The width in the design unit. */
  getWidth(block: BlockId): number;
  /** Sets the width. */
  setWidth(block: BlockId, value: number): void;
  /** The height in the design unit. */
  getHeight(block: BlockId): number;
  /** Sets the height. */
  setHeight(block: BlockId, value: number): void;
  /** The rotation in radians, about the frame's centre. */
  getRotation(block: BlockId): number;
  /** Sets the rotation in radians. */
  setRotation(block: BlockId, value: number): void;
  /** How the x position is read. */
  getPositionXMode(block: BlockId): PositionMode;
  /** Sets how the x position is read. */
  setPositionXMode(block: BlockId, mode: PositionMode): void;
  /** How the y position is read. */
  getPositionYMode(block: BlockId): PositionMode;
  /** Sets how the y position is read. */
  setPositionYMode(block: BlockId, mode: PositionMode): void;
  /** How the width is read ("Auto": from the content). */
  getWidthMode(block: BlockId): SizeMode;
  /** Sets how the width is read. */
  setWidthMode(block: BlockId, mode: SizeMode): void;
  /** How the height is read ("Auto": from the content). */
  getHeightMode(block: BlockId): SizeMode;
  /** Sets how the height is read. */
  setHeightMode(block: BlockId, mode: SizeMode): void;
  /** The horizontal and vertical flip. */
  getFlip(block: BlockId): Flip;
  /** Flips the block horizontally. */
  setFlipHorizontal(block: BlockId, flip: boolean): void;
  /** Flips the block vertically. */
  setFlipVertical(block: BlockId, flip: boolean): void;
  /** The left edge of the block's bounds in scene coordinates. */
  getGlobalBoundingBoxX(block: BlockId): number;
  /** The top edge of the block's bounds in scene coordinates. */
  getGlobalBoundingBoxY(block: BlockId): number;
  /** The width of the block's bounds. */
  getGlobalBoundingBoxWidth(block: BlockId): number;
  /** The height of the block's bounds. */
  getGlobalBoundingBoxHeight(block: BlockId): number;
  /** The blocks' bounds in screen space. */
  getScreenSpaceBoundingBoxXYWH(blocks: BlockId[]): BoundingBox;
  /** The x of the frame computed by the last layout. */
  getLastFrameX(block: BlockId): number;
  /** The y of the frame computed by the last layout. */
  getLastFrameY(block: BlockId): number;
  /** The width of the frame computed by the last layout. */
  getLastFrameWidth(block: BlockId): number;
  /** The height of the frame computed by the last layout. */
  getLastFrameHeight(block: BlockId): number;
  /** Whether the block has a parent. */
  hasParent(block: BlockId): boolean;
  /** Scales the block and its content about the anchor (0.5, 0.5 by default); the factor must be above 0, and is refused where it would take a length it multiplies (a size or place of the block or of a block inside it, a stroke's width or dashes, a shadow's offset, a page's margins and grid) beyond half the largest float. */
  scale(block: BlockId, factor: number, anchorX?: number, anchorY?: number): void;
  /** Sizes and places the block to cover its parent. */
  fillParent(block: BlockId): void;
  /** Resizes the blocks, their content following (the camera is no content); refuses a width or height beyond half the largest float, and a resize whose scale factor would take the content beyond half the largest float or shrink a side of it below the smallest normal float, changing nothing. */
  resizeContentAware(blocks: BlockId[], width: number, height: number): void;

  // ---- Stacking, alignment, groups and combination ----
  /** Moves the block above its siblings. */
  bringToFront(block: BlockId): void;
  /** Moves the block below its siblings. */
  sendToBack(block: BlockId): void;
  /** Moves the block one place up. */
  bringForward(block: BlockId): void;
  /** Moves the block one place down. */
  sendBackward(block: BlockId): void;
  /** Aligns the blocks horizontally. */
  alignHorizontally(blocks: BlockId[], alignment: HorizontalBlockAlignment): void;
  /** Aligns the blocks vertically. */
  alignVertically(blocks: BlockId[], alignment: VerticalBlockAlignment): void;
  /** Whether the blocks can be aligned. */
  isAlignable(blocks: BlockId[]): boolean;
  /** Spaces the blocks evenly across. */
  distributeHorizontally(blocks: BlockId[]): void;
  /** Spaces the blocks evenly down. */
  distributeVertically(blocks: BlockId[]): void;
  /** Whether the blocks can be distributed. */
  isDistributable(blocks: BlockId[]): boolean;
  /** Groups the blocks and returns the group. */
  group(blocks: BlockId[]): BlockId;
  /** Dissolves the group. */
  ungroup(group: BlockId): void;
  /** Whether the blocks can be grouped. */
  isGroupable(blocks: BlockId[]): boolean;
  /** Moves the selection from the group to its first child. */
  enterGroup(group: BlockId): void;
  /** Moves the selection from the block to its nearest enclosing group. */
  exitGroup(block: BlockId): void;
  /** Combines the blocks' shapes into a new block. */
  combine(blocks: BlockId[], operation: BooleanOperation): BlockId;
  /** Whether the blocks can be combined. */
  isCombinable(blocks: BlockId[]): boolean;

  // ---- Fill ----
  /** Whether the block can have a fill. */
  hasFill(block: BlockId): boolean;
  /** Whether the block can have a fill. */
  supportsFill(block: BlockId): boolean;
  /** The fill block. */
  getFill(block: BlockId): BlockId;
  /** Sets the fill block. */
  setFill(block: BlockId, fill: BlockId): void;
  /** Whether the fill is drawn. */
  getFillEnabled(block: BlockId): boolean;
  /** Turns the fill on or off. */
  setFillEnabled(block: BlockId, enabled: boolean): void;
  /** Whether the fill is drawn. */
  isFillEnabled(block: BlockId): boolean;
  /** Whether the fill is drawn. */
  isFillColorEnabled(block: BlockId): boolean;
  /** Turns the fill on or off. */
  setFillColorEnabled(block: BlockId, enabled: boolean): void;
  /** Whether the block has a fill colour. */
  hasFillColor(block: BlockId): boolean;
  /** The solid fill colour as r, g, b, a. */
  getFillSolidColor(block: BlockId): RGBA;
  /** Sets the solid fill colour (a missing a is opaque). */
  setFillSolidColor(block: BlockId, color: RGBAInput): void;
  /** The gradient's stops ("fill/gradient/colors" by default). */
  getGradientColorStops(block: BlockId, key?: string): GradientColorStop[];
  /** Sets the gradient's stops, in ascending order; more than the setting "documents/maxListLength" are refused before they are read. */
  setGradientColorStops(block: BlockId, key: string, stops: GradientColorStopInput[]): void;
  /** The renditions of an image or video fill, widest first. */
  getSourceSet(block: BlockId, key: string): Source[];
  /** Sets the renditions of an image or video fill; more than the setting "documents/maxListLength", or than an archive holds beside its document and folders ("archival/maxEntryCount" less 8), are refused before they are read. */
  setSourceSet(block: BlockId, key: string, sources: Source[]): void;
  /** Loads the image to learn its size and adds it to the source set; a first source refits the crops of the blocks that show the fill, each in its own content fill mode. */
  addImageFileURIToSourceSet(block: BlockId, key: string, uri: string): Promise<void>;
  /** Opens the video to learn its size and adds it to the source set of a video fill. */
  addVideoFileURIToSourceSet(block: BlockId, key: string, uri: string): Promise<void>;

  // ---- Colours as numbers and spot colours ----
  /** A colour property as r, g, b, a. */
  getColorRGBA(block: BlockId, key: string): RGBA;
  /** Sets a colour property from r, g, b, a (each 0 to 1). */
  setColorRGBA(block: BlockId, key: string, r: number, g: number, b: number, a: number): void;
  /** The background colour as r, g, b, a. */
  getBackgroundColorRGBA(block: BlockId): RGBA;
  /** Sets the background colour. */
  setBackgroundColorRGBA(block: BlockId, r: number, g: number, b: number, a: number): void;
  /** The solid fill colour as r, g, b, a. */
  getFillColorRGBA(block: BlockId): RGBA;
  /** Sets the solid fill colour. */
  setFillColorRGBA(block: BlockId, r: number, g: number, b: number, a: number): void;
  /** The stroke colour as r, g, b, a. */
  getStrokeColorRGBA(block: BlockId): RGBA;
  /** Sets the stroke colour. */
  setStrokeColorRGBA(block: BlockId, r: number, g: number, b: number, a: number): void;
  /** The drop shadow colour as r, g, b, a. */
  getDropShadowColorRGBA(block: BlockId): RGBA;
  /** Sets the drop shadow colour. */
  setDropShadowColorRGBA(block: BlockId, r: number, g: number, b: number, a: number): void;
  /** The spot colour name of a colour property. */
  getColorSpotName(block: BlockId, key: string): string;
  /** The spot colour tint of a colour property. */
  getColorSpotTint(block: BlockId, key: string): number;
  /** Sets a colour property to a spot colour; a PDF prints it as the separation of that name, where "All" means every plate and "None" no plate, as in PDF. */
  setColorSpot(block: BlockId, key: string, name: string, tint: number): void;
  /** Not available from this module: throws, naming what to use. */
  getSpotColorRGBA(): never;
  /** The names of the defined spot colours ("All" and "None" take PDF's meanings in PDF exports: every plate, no plate); every engine defines "CutContour" and "PerfCutContour" (the colours that solid and dashed cut-outs are printed with), so they are listed also in a scene that never used them. */
  findAllSpotColors(): string[];
  /** The RGB approximation of a spot colour (magenta when unknown), alpha last. */
  getSpotColorRGB(name: string): [number, number, number, number];
  /** The CMYK approximation of a spot colour. */
  getSpotColorCMYK(name: string): [number, number, number, number];
  /** Sets the RGB approximation of a spot colour (finite numbers; a name without U+0000); a new name beyond the setting "documents/maxListLength" spot colours is refused. */
  setSpotColorRGB(name: string, r: number, g: number, b: number): void;
  /** Sets the CMYK approximation of a spot colour (finite numbers; a name without U+0000); a new name beyond the setting "documents/maxListLength" spot colours is refused. */
  setSpotColorCMYK(name: string, c: number, m: number, y: number, k: number): void;
  /** Removes a spot colour. */
  removeSpotColor(name: string): void;
  /** Whether the engine's context can draw in Display P3. */
  supportsP3(): boolean;

  // ---- Stroke ----
  /** Whether the block can have a stroke. */
  supportsStroke(block: BlockId): boolean;
  /** Whether the stroke is drawn. */
  isStrokeEnabled(block: BlockId): boolean;
  /** Retired: throws, naming the stroke property methods. */
  getStroke(): never;
  /** Retired: throws, naming the stroke property methods. */
  setStroke(): never;
  /** The stroke colour. */
  getStrokeColor(block: BlockId): Color;
  /** Sets the stroke colour. */
  setStrokeColor(block: BlockId, color: ColorInput): void;
  /** The stroke width. */
  getStrokeWidth(block: BlockId): number;
  /** Sets the stroke width (finite, 0 or more). */
  setStrokeWidth(block: BlockId, width: number): void;
  /** The stroke style. */
  getStrokeStyle(block: BlockId): StrokeStyle;
  /** Sets the stroke style, with its dash pattern at the stroke's present width (width w: Dashed [2w, 2w], DashedRound [w, 3w], Dotted [0, 2w], LongDashed [4w, 4w], LongDashedRound [3w, 5w], Solid none; a later width keeps it) and its cap as the start, end and both dash caps (Round for DashedRound, Dotted and LongDashedRound, else Butt); getStrokeCap keeps its value. */
  setStrokeStyle(block: BlockId, style: StrokeStyle): void;
  /** Where the stroke lies on the outline. */
  getStrokePosition(block: BlockId): StrokePosition;
  /** Sets where the stroke lies on the outline; a line keeps its stroke on the centre and refuses another position. */
  setStrokePosition(block: BlockId, position: StrokePosition): void;
  /** The stroke's corner joins. */
  getStrokeCornerGeometry(block: BlockId): StrokeCornerGeometry;
  /** Sets the stroke's corner joins. */
  setStrokeCornerGeometry(block: BlockId, geometry: StrokeCornerGeometry): void;
  /** The cap setStrokeCap or setStrokeStartCap last set (a document keeps it); the drawing takes the start, end and dash caps. */
  getStrokeCap(block: BlockId): StrokeCap;
  /** Sets the caps at the start and end of an open stroke, and getStrokeCap's value; the dash caps keep theirs. */
  setStrokeCap(block: BlockId, cap: StrokeCap): void;
  /** The cap at the start of an open stroke (of the dash that starts it, when dashed). */
  getStrokeStartCap(block: BlockId): StrokeCap;
  /** Sets the cap at the start of an open stroke, and getStrokeCap's value. */
  setStrokeStartCap(block: BlockId, cap: StrokeCap): void;
  /** The cap at the end of an open stroke (of the dash that ends it, when dashed). */
  getStrokeEndCap(block: BlockId): StrokeCap;
  /** Sets the cap at the end of an open stroke. */
  setStrokeEndCap(block: BlockId, cap: StrokeCap): void;
  /** The cap at the start of each dash (but one that starts an open stroke); a Butt dash cap is drawn Round where the dash pattern has a dash of length 0, so that such dashes are dots. */
  getStrokeDashStartCap(block: BlockId): StrokeCap;
  /** Sets the cap at the start of each dash. */
  setStrokeDashStartCap(block: BlockId, cap: StrokeCap): void;
  /** The cap at the end of each dash (but one that ends an open stroke); Round for Butt where the pattern has a dash of length 0, as the start cap. */
  getStrokeDashEndCap(block: BlockId): StrokeCap;
  /** Sets the cap at the end of each dash. */
  setStrokeDashEndCap(block: BlockId, cap: StrokeCap): void;
  /** The dash and gap lengths. */
  getStrokeDashArray(block: BlockId): number[];
  /** Sets the dash and gap lengths (a list of an odd count dashes as if given twice: [4] as [4, 4]; a dash of length 0 is a dot); an empty list on a stroke that is not Solid gives its style's pattern at the stroke's width, as a load of the stroke does; a list longer than the setting "documents/maxListLength" is refused before its entries are read. Along a closed outline the lengths, own or the style's, are scaled so that the nearest whole number of periods fills it and the dash that starts it closes onto the last gap; an outline shorter than half a period shows no stroke; dots (a list whose dashes are all of length 0) closer than 1.1 widths to the dot before, or the last to the first, are left out. */
  setStrokeDashArray(block: BlockId, dashes: number[]): void;
  /** The offset of the dash pattern. */
  getStrokeDashOffset(block: BlockId): number;
  /** Sets the offset of the dash pattern: how far into its own dash list (setStrokeDashArray) each contour starts; a style's pattern starts at its beginning. */
  setStrokeDashOffset(block: BlockId, offset: number): void;
  /** Whether the block is the origin of a line. */
  isLineOrigin(block: BlockId): boolean;

  // ---- Effects and blur ----
  /** Whether the block can have effects. */
  hasEffects(block: BlockId): boolean;
  /** Whether the block can have effects. */
  supportsEffects(block: BlockId): boolean;
  /** Creates an effect block. */
  createEffect(type: EffectType | string): BlockId;
  /** The block's effects in order. */
  getEffects(block: BlockId): BlockId[];
  /** Adds an effect last. */
  appendEffect(block: BlockId, effect: BlockId): void;
  /** Inserts an effect at the index. */
  insertEffect(block: BlockId, effect: BlockId, index: number): void;
  /** Removes the effect at the index. */
  removeEffect(block: BlockId, index: number): void;
  /** Whether the effect is applied. */
  isEffectEnabled(effect: BlockId): boolean;
  /** Turns the effect on or off. */
  setEffectEnabled(effect: BlockId, enabled: boolean): void;
  /** Whether the block has an effect-enabled flag. */
  hasEffectEnabled(block: BlockId): boolean;
  /** Whether the block can have a blur. */
  hasBlur(block: BlockId): boolean;
  /** Whether the block can have a blur. */
  supportsBlur(block: BlockId): boolean;
  /** Creates a blur block. */
  createBlur(type: BlurType | string): BlockId;
  /** The block's blur. */
  getBlur(block: BlockId): BlockId;
  /** Sets the block's blur. */
  setBlur(block: BlockId, blur: BlockId): void;
  /** Whether the blur is applied. */
  getBlurEnabled(block: BlockId): boolean;
  /** Turns the blur on or off. */
  setBlurEnabled(block: BlockId, enabled: boolean): void;
  /** Whether the blur is applied. */
  isBlurEnabled(block: BlockId): boolean;

  // ---- Drop shadow ----
  /** Whether the block can have a drop shadow. */
  supportsDropShadow(block: BlockId): boolean;
  /** Whether the block can have a drop shadow. */
  hasDropShadow(block: BlockId): boolean;
  /** Whether the drop shadow is drawn. */
  isDropShadowEnabled(block: BlockId): boolean;
  /** Turns the drop shadow on or off. */
  setDropShadowEnabled(block: BlockId, enabled: boolean): void;
  /** The drop shadow colour. */
  getDropShadowColor(block: BlockId): Color;
  /** Sets the drop shadow colour. */
  setDropShadowColor(block: BlockId, color: ColorInput): void;
  /** The drop shadow's horizontal offset. */
  getDropShadowOffsetX(block: BlockId): number;
  /** Sets the drop shadow's horizontal offset. */
  setDropShadowOffsetX(block: BlockId, offset: number): void;
  /** The drop shadow's vertical offset. */
  getDropShadowOffsetY(block: BlockId): number;
  /** Sets the drop shadow's vertical offset. */
  setDropShadowOffsetY(block: BlockId, offset: number): void;
  /** The drop shadow's horizontal blur radius. */
  getDropShadowBlurRadiusX(block: BlockId): number;
  /** Sets the drop shadow's horizontal blur radius. */
  setDropShadowBlurRadiusX(block: BlockId, radius: number): void;
  /** The drop shadow's vertical blur radius. */
  getDropShadowBlurRadiusY(block: BlockId): number;
  /** Sets the drop shadow's vertical blur radius. */
  setDropShadowBlurRadiusY(block: BlockId, radius: number): void;
  /** Whether the shadow is left out under the block's own shape. */
  getDropShadowClip(block: BlockId): boolean;
  /** Sets whether the shadow is left out under the block's own shape. */
  setDropShadowClip(block: BlockId, clip: boolean): void;

  // ---- Blend mode, background colour and visibility ----
  /** Whether the block has a blend mode. */
  supportsBlendMode(block: BlockId): boolean;
  /** Whether the block has a blend mode. */
  hasBlendMode(block: BlockId): boolean;
  /** The blend mode. */
  getBlendMode(block: BlockId): BlendMode;
  /** Sets the blend mode. */
  setBlendMode(block: BlockId, mode: BlendMode): void;
  /** Whether the block has an opacity. */
  supportsOpacity(block: BlockId): boolean;
  /** Whether the block has an opacity. */
  hasOpacity(block: BlockId): boolean;
  /** Whether the block has a background colour. */
  supportsBackgroundColor(block: BlockId): boolean;
  /** Whether the block has a background colour. */
  hasBackgroundColor(block: BlockId): boolean;
  /** Whether the background colour is drawn. */
  isBackgroundColorEnabled(block: BlockId): boolean;
  /** Turns the background colour on or off. */
  setBackgroundColorEnabled(block: BlockId, enabled: boolean): void;
  /** Whether the block is visible. */
  getVisible(block: BlockId): boolean;
  /** Shows or hides the block; an audio block stays hidden and refuses being shown. */
  setVisible(block: BlockId, visible: boolean): void;
  /** Whether the block is visible. */
  isVisible(block: BlockId): boolean;
  /** Whether the block clips its content to its frame. */
  getClipped(block: BlockId): boolean;
  /** Sets whether the block clips its content to its frame. */
  setClipped(block: BlockId, clipped: boolean): void;
  /** Whether the block clips its content to its frame. */
  isClipped(block: BlockId): boolean;

  // ---- Selection and editing flags ----
  /** The selected blocks. */
  findAllSelected(): BlockId[];
  /** Selects or deselects the block. */
  setSelected(block: BlockId, selected: boolean): void;
  /** Whether the block is selected. */
  isSelected(block: BlockId): boolean;
  /** Selects only this block. */
  select(block: BlockId): void;
  /** Whether moving, resizing and rotating are locked. */
  isTransformLocked(block: BlockId): boolean;
  /** Locks or unlocks moving, resizing and rotating. */
  setTransformLocked(block: BlockId, locked: boolean): void;
  /** Whether the block is highlighted on hover. */
  isHighlightingEnabled(block: BlockId): boolean;
  /** Sets whether the block is highlighted on hover. */
  setHighlightingEnabled(block: BlockId, enabled: boolean): void;
  /** Whether the block can be selected. */
  isSelectionEnabled(block: BlockId): boolean;
  /** Sets whether the block can be selected. */
  setSelectionEnabled(block: BlockId, enabled: boolean): void;
  /** Whether exports draw the block. */
  isIncludedInExport(block: BlockId): boolean;
  /** Sets whether exports draw the block. */
  setIncludedInExport(block: BlockId, included: boolean): void;
  /** Whether the block is a placeholder. */
  isPlaceholderEnabled(block: BlockId): boolean;
  /** Makes the block a placeholder or not; a placeholder whose type has no placeholder controls gets them, both off, as a load of it does. */
  setPlaceholderEnabled(block: BlockId, enabled: boolean): void;
  /** Whether the block can behave as a placeholder. */
  supportsPlaceholderBehavior(block: BlockId): boolean;
  /** Whether the block can behave as a placeholder. */
  hasPlaceholderBehavior(block: BlockId): boolean;
  /** Whether the placeholder behaviour is on. */
  isPlaceholderBehaviorEnabled(block: BlockId): boolean;
  /** Turns the placeholder behaviour on or off. */
  setPlaceholderBehaviorEnabled(block: BlockId, enabled: boolean): void;
  /** Whether the block has placeholder controls. */
  supportsPlaceholderControls(block: BlockId): boolean;
  /** Whether the block has placeholder controls. */
  hasPlaceholderControls(block: BlockId): boolean;
  /** Whether the placeholder overlay shows. */
  isPlaceholderControlsOverlayEnabled(block: BlockId): boolean;
  /** Shows or hides the placeholder overlay. */
  setPlaceholderControlsOverlayEnabled(block: BlockId, enabled: boolean): void;
  /** Whether the placeholder button shows. */
  isPlaceholderControlsButtonEnabled(block: BlockId): boolean;
  /** Shows or hides the placeholder button. */
  setPlaceholderControlsButtonEnabled(block: BlockId, enabled: boolean): void;
  /** Whether the block has metadata under the key. */
  hasMetadata(block: BlockId, key: string): boolean;
  /** The metadata under the key. */
  getMetadata(block: BlockId, key: string): string;
  /** Stores metadata under the key; a new key beyond the setting "documents/maxListLength" entries of the block is refused. */
  setMetadata(block: BlockId, key: string, value: string): void;
  /** Removes the metadata under the key. */
  removeMetadata(block: BlockId, key: string): void;
  /** The block's metadata keys. */
  findAllMetadata(block: BlockId): string[];

  // ---- Scopes and role ----
  /** The names of all scopes. */
  findAllScopes(): string[];
  /** The engine-wide state of a scope. */
  getGlobalScope(scope: string): GlobalScopeState;
  /** Sets the engine-wide state of a scope. */
  setGlobalScope(scope: string, state: GlobalScopeState): void;
  /** Whether the block enables the scope itself. */
  isScopeEnabled(block: BlockId, scope: string): boolean;
  /** Enables or disables the scope on the block. */
  setScopeEnabled(block: BlockId, scope: string, enabled: boolean): void;
  /** Whether the scope allows the action on the block, global state and role included. */
  isAllowedByScope(block: BlockId, scope: string): boolean;
  /** The editing role. */
  getRole(): string;
  /** Sets the editing role. */
  setRole(role: string): void;

  // ---- Shapes, crop and content fill ----
  /** Creates a shape block ("rect", "ellipse", "star", ...). */
  createShape(type: ShapeType | string): BlockId;
  /** Whether the block can have a shape. */
  supportsShape(block: BlockId): boolean;
  /** Whether the block can have a shape. */
  hasShape(block: BlockId): boolean;
  /** The block's shape. */
  getShape(block: BlockId): BlockId;
  /** Sets the block's shape. */
  setShape(block: BlockId, shape: BlockId): void;
  /** Whether the block has a content fill mode. */
  supportsContentFillMode(block: BlockId): boolean;
  /** Whether the block has a content fill mode. */
  hasContentFillMode(block: BlockId): boolean;
  /** How the content fills the frame. */
  getContentFillMode(block: BlockId): ContentFillMode;
  /** Sets how the content fills the frame. */
  setContentFillMode(block: BlockId, mode: ContentFillMode): void;
  /** The content's horizontal alignment. */
  getContentFillHorizontalAlignment(block: BlockId): HorizontalContentFillAlignment;
  /** Sets the content's horizontal alignment. */
  setContentFillHorizontalAlignment(block: BlockId, alignment: HorizontalContentFillAlignment): void;
  /** The content's vertical alignment. */
  getContentFillVerticalAlignment(block: BlockId): VerticalContentFillAlignment;
  /** Sets the content's vertical alignment. */
  setContentFillVerticalAlignment(block: BlockId, alignment: VerticalContentFillAlignment): void;
  /** Whether the block can be cropped. */
  supportsCrop(block: BlockId): boolean;
  /** Whether the block can be cropped. */
  hasCrop(block: BlockId): boolean;
  /** Resets the crop. */
  resetCrop(block: BlockId): void;
  /** Adjusts the crop so the content covers the frame. */
  adjustCropToFillFrame(block: BlockId, minScaleRatio?: number): void;
  /** The crop rotation in radians. */
  getCropRotation(block: BlockId): number;
  /** Sets the crop rotation. */
  setCropRotation(block: BlockId, rotation: number): void;
  /** The crop's horizontal scale. */
  getCropScaleX(block: BlockId): number;
  /** Sets the crop's horizontal scale. */
  setCropScaleX(block: BlockId, scale: number): void;
  /** The crop's vertical scale. */
  getCropScaleY(block: BlockId): number;
  /** Sets the crop's vertical scale. */
  setCropScaleY(block: BlockId, scale: number): void;
  /** The crop's uniform scale ratio. */
  getCropScaleRatio(block: BlockId): number;
  /** Sets the crop's uniform scale ratio. */
  setCropScaleRatio(block: BlockId, ratio: number): void;
  /** The crop's horizontal offset. */
  getCropTranslationX(block: BlockId): number;
  /** Sets the crop's horizontal offset. */
  setCropTranslationX(block: BlockId, translation: number): void;
  /** The crop's vertical offset. */
  getCropTranslationY(block: BlockId): number;
  /** Sets the crop's vertical offset. */
  setCropTranslationY(block: BlockId, translation: number): void;
  /** Whether the crop keeps its aspect ratio. */
  isCropAspectRatioLocked(block: BlockId): boolean;
  /** Sets whether the crop keeps its aspect ratio. */
  setCropAspectRatioLocked(block: BlockId, locked: boolean): void;
  /** Flips the cropped content horizontally. */
  flipCropHorizontal(block: BlockId): void;
  /** Flips the cropped content vertically. */
  flipCropVertical(block: BlockId): void;
  /** Creates a cut-out from SVG path data. */
  createCutoutFromPath(path: string): BlockId;
  /** Combines cut-outs into a new one. */
  createCutoutFromOperation(blocks: BlockId[], operation: CutoutOperation): BlockId;
  /** Creates a cut-out from the blocks' outlines (tolerances 2 and 4 by default). */
  createCutoutFromBlocks(blocks: BlockId[], contourTolerance?: number, curveFitTolerance?: number, useShapeData?: boolean): BlockId;
  /** The spot colour name cut-outs of the type are printed with. */
  getSpotColorForCutoutType(type: CutoutType): string;
  /** Sets the spot colour name of a cut-out type. */
  setSpotColorForCutoutType(type: CutoutType, spotColorName: string): void;

  // ---- Animations ----
  /** Creates an animation block ("fade", "slide", ...). */
  createAnimation(type: AnimationType | string): BlockId;
  /** Whether the block can be animated. */
  supportsAnimation(block: BlockId): boolean;
  /** The block's in animation. */
  getInAnimation(block: BlockId): BlockId;
  /** Sets the block's in animation. */
  setInAnimation(block: BlockId, animation: BlockId): void;
  /** The block's out animation. */
  getOutAnimation(block: BlockId): BlockId;
  /** Sets the block's out animation. */
  setOutAnimation(block: BlockId, animation: BlockId): void;
  /** The block's loop animation. */
  getLoopAnimation(block: BlockId): BlockId;
  /** Sets the block's loop animation. */
  setLoopAnimation(block: BlockId, animation: BlockId): void;

  // ---- Timeline and playback ----
  /** Whether the block has a duration. */
  supportsDuration(block: BlockId): boolean;
  /** Whether the block has a duration. */
  hasDuration(block: BlockId): boolean;
  /** The duration in seconds. A new audio block's duration is Infinity until it is set; the length of its medium is getAVResourceTotalDuration. */
  getDuration(block: BlockId): number;
  /** Sets the duration in seconds (0 or more). */
  setDuration(block: BlockId, seconds: number): void;
  /** Whether the block has a time offset. */
  supportsTimeOffset(block: BlockId): boolean;
  /** Whether the block has a time offset. */
  hasTimeOffset(block: BlockId): boolean;
  /** The start relative to the parent, in seconds. The members of a track that manages their offsets ("track/automaticallyManageBlockOffsets", the default) start one after another in its order, whatever offset they were given. */
  getTimeOffset(block: BlockId): number;
  /** Sets the start relative to the parent. */
  setTimeOffset(block: BlockId, seconds: number): void;
  /** Whether the block can be trimmed. */
  supportsTrim(block: BlockId): boolean;
  /** Whether the block can be trimmed. */
  hasTrim(block: BlockId): boolean;
  /** The scene's duration in seconds. */
  getTotalSceneDuration(scene: BlockId): number;
  /** Whether the block has playback settings. */
  supportsPlaybackControl(block: BlockId): boolean;
  /** Whether the block has playback settings. */
  hasPlaybackControl(block: BlockId): boolean;
  /** Whether playback loops. */
  isLooping(block: BlockId): boolean;
  /** Sets whether playback loops. */
  setLooping(block: BlockId, looping: boolean): void;
  /** Whether the audio is muted. */
  isMuted(block: BlockId): boolean;
  /** Mutes or unmutes the audio. */
  setMuted(block: BlockId, muted: boolean): void;
  /** Whether the engine mutes the audio (a video fill played faster than 3×). */
  isForceMuted(block: BlockId): boolean;
  /** The volume, 0 to 1. */
  getVolume(block: BlockId): number;
  /** Sets the volume (clamped to 0 to 1). */
  setVolume(block: BlockId, volume: number): void;
  /** The playback speed. */
  getPlaybackSpeed(block: BlockId): number;
  /** Sets the playback speed (0.25 to 3, a video fill faster); the blocks showing a medium that does not loop get the trimmed length at that speed. A speed below 0.25, or above 3 for a block that is no video fill, is refused and changes nothing. A speed that passes is stored before the medium's length is read, so where that read fails the call throws and the speed stays set: a video fill whose video is not loaded yet ("EDITOR.VIDEO_NOT_LOADED"), an audio block whose audio is not ("EDITOR.AUDIO_NOT_LOADED") and a page, which has playback settings but no medium ("EDITOR.AV_OPERATION_BLOCK_TYPE_UNSUPPORTED"), keep the new speed: getPlaybackSpeed reads it, a save writes it and the next undo step records it, while the durations keep their old lengths until the speed is set again once the medium has loaded. A video fill faster than 3 plays without sound: isMuted and isForceMuted answer true while its mute switch, and the document, stay as they were. */
  setPlaybackSpeed(block: BlockId, speed: number): void;
  /** Where the trimmed part of the medium starts, in seconds of the timeline. */
  getTrimOffset(block: BlockId): number;
  /** Sets where the trimmed part starts, in seconds of the medium. */
  setTrimOffset(block: BlockId, offset: number): void;
  /** The length of the trimmed part, in seconds of the timeline. */
  getTrimLength(block: BlockId): number;
  /** Sets the length of the trimmed part; the blocks showing a medium that does not loop get that duration. */
  setTrimLength(block: BlockId, length: number): void;
  /** The total duration in seconds of the file behind a video fill or audio block (it must be loaded). */
  getAVResourceTotalDuration(block: BlockId): number;
  /** The display width of a video fill's loaded video, in pixels. */
  getVideoWidth(block: BlockId): number;
  /** The display height of a video fill's loaded video, in pixels. */
  getVideoHeight(block: BlockId): number;
  /** The number of audio tracks of the video behind a video fill (or a block with one). */
  getAudioTrackCountFromVideo(block: BlockId): number;
  /** The audio tracks of the video behind a video fill (or a block with one). */
  getAudioInfoFromVideo(block: BlockId): AudioTrackInfo[];
  /** Loads (a failed one again) the video or audio file behind a video fill or audio block; an HTTP(S) file is asked for up to four times, 100, 200 and 400 ms apart, before the promise rejects. */
  forceLoadAVResource(block: BlockId): Promise<void>;
  /** Whether the video or audio file behind a video fill or audio block is loaded. */
  unstable_isAVResourceLoaded(block: BlockId): boolean;
  /** Cuts a timed block at a time in seconds from its start: the block keeps the first part, a copy placed behind it in its parent holds the second (its time offset, duration and trim continue the first's) and is selected; returns the copy. */
  split(block: BlockId, time: number): BlockId;
  /** Creates an unattached audio block playing one audio track (0 unless given) of the video behind a video fill (or a block with one), copied into an M4A file in a new buffer, with the track's duration and the video's trim; of a video that still streams, the buffer gets the file once the track's bytes have arrived (the block's audio loads then, and fails when the stream does). */
  createAudioFromVideo(block: BlockId, trackIndex?: number): BlockId;
  /** Creates one audio block per audio track of the video behind a video fill (or a block with one), in track order, as createAudioFromVideo does. */
  createAudiosFromVideo(block: BlockId): BlockId[];
  /** Loads a SubRip or WebVTT file and creates one unattached caption block per cue, with the cue's start as time offset, its length as duration and its text; refused while the setting features/videoCaptionsEnabled (on by default) is off. */
  createCaptionsFromURI(uri: string): Promise<BlockId[]>;
  /** Whether the block has a playback time. */
  supportsPlaybackTime(block: BlockId): boolean;
  /** Whether the block has a playback time. */
  hasPlaybackTime(block: BlockId): boolean;
  /** The playback time in seconds. */
  getPlaybackTime(block: BlockId): number;
  /** Sets the playback time. */
  setPlaybackTime(block: BlockId, seconds: number): void;
  /** Whether the block is playing. */
  isPlaying(block: BlockId): boolean;
  /** Starts or stops playback. */
  setPlaying(block: BlockId, playing: boolean): void;
  /** Whether the block plays alone. */
  isSoloPlaybackEnabled(block: BlockId): boolean;
  /** Sets whether the block plays alone. */
  setSoloPlaybackEnabled(block: BlockId, enabled: boolean): void;
  /** Whether the block shows at the playback time. */
  isVisibleAtCurrentPlaybackTime(block: BlockId): boolean;
  /** Whether the block may define the page's duration. */
  supportsPageDurationSource(page: BlockId, block: BlockId): boolean;
  /** Makes the block the page's only duration source. */
  setPageDurationSource(page: BlockId, source: BlockId): void;
  /** Clears the duration sources below the block and its own mark. */
  removePageDurationSource(block: BlockId): void;
  /** Whether the block defines its page's duration. */
  isPageDurationSource(block: BlockId): boolean;
  /** The edit mode ("Transform", "Text", ...). */
  getEditMode(): string;
  /** Sets the edit mode. */
  setEditMode(mode: string, baseMode?: string): void;

  // ---- Scene units ----
  /** Whether the scene is a design or a video scene. */
  getSceneMode(scene: BlockId): SceneMode;
  /** Makes the scene a design or a video scene. */
  setSceneMode(scene: BlockId, mode: SceneMode): void;
  /** How the scene places its pages. */
  getSceneLayout(scene: BlockId): SceneLayout;
  /** Sets how the scene places its pages: a stack layout puts them into a stack along its axis (a block of its own, refused where the scene holds the setting "documents/maxBlocks" already), Free takes them out of it; setEnum of "scene/layout" does the same. */
  setSceneLayout(scene: BlockId, layout: SceneLayout): void;
  /** The unit of positions and sizes. */
  getDesignUnit(scene: BlockId): DesignUnit;
  /** Sets the unit of positions and sizes. */
  setDesignUnit(scene: BlockId, unit: DesignUnit): void;
  /** The unit font sizes are exchanged in ("Point" by default). */
  getFontSizeUnit(scene: BlockId): FontSizeUnit;
  /** Sets the unit font sizes are exchanged in. */
  setFontSizeUnit(scene: BlockId, unit: FontSizeUnit): void;

  // ---- Camera ----
  /** The zoom of the scene's camera (or of the camera given) per design unit of the scene. */
  getZoomLevel(block: BlockId): number;
  /** Sets the camera's zoom per design unit and switches the scene's auto-fit off; a level of 0 or less, or one that is not finite, is refused and changes nothing. */
  setZoomLevel(block: BlockId, zoomLevel: number): void;
  /** Frames the block in the view in the next update, keeping the paddings (screen points) free. */
  zoomToBlock(block: BlockId, paddingLeft?: number, paddingTop?: number, paddingRight?: number, paddingBottom?: number): Promise<void>;
  /** Frames the block in the view at once. */
  immediateZoomToBlock(block: BlockId, paddingLeft?: number, paddingTop?: number, paddingRight?: number, paddingBottom?: number): void;
  /** Moves the camera to frame the block over the duration (0.5 s, "EaseInOut"); settles when the animation ends, is interrupted or is replaced. */
  zoomToBlockWithAnimation(block: BlockId, paddingLeft?: number, paddingTop?: number, paddingRight?: number, paddingBottom?: number, duration?: number, easing?: AnimationEasing, interruptible?: boolean): Promise<void>;
  /** Keeps the block fitted into the view along "Horizontal", "Vertical" or "Both" axes. */
  enableZoomAutoFit(block: BlockId, axis: ZoomAutoFitAxis, paddingLeft?: number, paddingTop?: number, paddingRight?: number, paddingBottom?: number): void;
  /** Ends the auto-fit of the block (of a scene: of all its blocks). */
  disableZoomAutoFit(block: BlockId): void;
  /** Whether the block (of a scene: the scene or any of its blocks) is auto-fitted. */
  isZoomAutoFitEnabled(block: BlockId): boolean;
  /** Scrolls the root camera by the wheel deltas; whether the event was used. */
  mouseWheel(deltaX: number, deltaY: number, x?: number, y?: number): boolean;
  /** Starts the audio output device of an engine that plays to one (the module's engines mix offline: nothing happens); nothing while the app is paused. */
  startAudioOutputDevice(): void;
  /** While paused the engine leaves audio alone: the output device stops and every block's sound and video decoder is released. */
  setAppIsPaused(paused: boolean): void;
  /** The visible blocks of the type, nearest to the view's centre first. */
  findNearestToViewPortCenterByType(scene: BlockId, type: string): BlockId[];
  /** The visible blocks of the kind, nearest to the view's centre first. */
  findNearestToViewPortCenterByKind(scene: BlockId, kind: string): BlockId[];
  /** Keeps the camera's centre on the blocks' bounds with the paddings (the scaled ones grow with the zoom). */
  unstable_enableCameraPositionClamping(blocks: BlockId[], paddingLeft?: number, paddingTop?: number, paddingRight?: number, paddingBottom?: number, scaledPaddingLeft?: number, scaledPaddingTop?: number, scaledPaddingRight?: number, scaledPaddingBottom?: number): void;
  /** Ends the position clamping of the block's scene. */
  unstable_disableCameraPositionClamping(block: BlockId): void;
  /** Whether the block's scene has position clamping. */
  unstable_isCameraPositionClampingEnabled(block: BlockId): boolean;
  /** Keeps the camera's zoom between the limits, as multiples of the zoom at which the blocks fit the view (0 or less: no limit). */
  unstable_enableCameraZoomClamping(blocks: BlockId[], minZoomLimit?: number, maxZoomLimit?: number, paddingLeft?: number, paddingTop?: number, paddingRight?: number, paddingBottom?: number): void;
  /** Ends the zoom clamping of the block's scene. */
  unstable_disableCameraZoomClamping(block: BlockId): void;
  /** Whether the block's scene has zoom clamping. */
  unstable_isCameraZoomClampingEnabled(block: BlockId): boolean;

  // ---- Text ranges and styles ----
  /** Replaces the range's text (whole text by default; only from given inserts there). */
  replaceText(block: BlockId, text: string, from?: number, to?: number): void;
  /** Removes the range's text (an empty range removes the grapheme before it). */
  removeText(block: BlockId, from?: number, to?: number): void;
  /** Retired: throws, naming getString with "text/string". */
  getTextCharacters(): never;
  /** Retired: throws, naming setString with "text/string". */
  setTextCharacters(): never;
  /** Colours the range. */
  setTextColor(block: BlockId, color: ColorInput, from?: number, to?: number): void;
  /** The distinct colours of the range, in text order. */
  getTextColors(block: BlockId, from?: number, to?: number): Color[];
  /** Sets the case of the range. */
  setTextCase(block: BlockId, textCase: TextCase, from?: number, to?: number): void;
  /** The cases of the range. */
  getTextCases(block: BlockId, from?: number, to?: number): TextCase[];
  /** Sets the letter spacing of the range. */
  setTextKerning(block: BlockId, kerning: number, from?: number, to?: number): void;
  /** The letter spacings of the range. */
  getTextKernings(block: BlockId, from?: number, to?: number): number[];
  /** Sets the font size of the range in the scene's font size unit. */
  setTextFontSize(block: BlockId, size: number, from?: number, to?: number): void;
  /** The font sizes of the range in the scene's font size unit, as stored: an automatic font size draws them scaled to fit the frame. */
  getTextFontSizes(block: BlockId, from?: number, to?: number): number[];
  /** Sets the font weight of the range. */
  setTextFontWeight(block: BlockId, weight: FontWeight, from?: number, to?: number): void;
  /** The font weights of the range. */
  getTextFontWeights(block: BlockId, from?: number, to?: number): FontWeight[];
  /** Sets the font style of the range. */
  setTextFontStyle(block: BlockId, style: FontStyle, from?: number, to?: number): void;
  /** The font styles of the range. */
  getTextFontStyles(block: BlockId, from?: number, to?: number): FontStyle[];
  /** Whether the text can switch between bold and normal. */
  canToggleBoldFont(block: BlockId): boolean;
  /** Switches the text between bold and normal. */
  toggleBoldFont(block: BlockId): void;
  /** Whether the text can switch between italic and normal. */
  canToggleItalicFont(block: BlockId): boolean;
  /** Switches the text between italic and normal. */
  toggleItalicFont(block: BlockId): void;
  /** Sets the typeface of the range, keeping weights and styles where it has them; its fonts join those the typeface of its name holds, and more than the setting "documents/maxListLength" (or than an archive holds beside its document and folders) are refused, a longer list before it is read. */
  setTypeface(block: BlockId, typeface: Typeface, from?: number, to?: number): void;
  /** The typefaces of the range. */
  getTypefaces(block: BlockId, from?: number, to?: number): Typeface[];
  /** The block's typeface. */
  getTypeface(block: BlockId): Typeface;
  /** Sets the whole text in the font file of the typeface; its fonts keep to the budget of setTypeface's. */
  setFont(block: BlockId, fontFileUri: string, typeface: Typeface): void;
  /** The vertical metrics of a font file, in font units. */
  getFontMetrics(fontFileUri: string): Promise<FontMetrics>;
  /** Sets underline, strikethrough and overline of the range. */
  setTextDecoration(block: BlockId, decoration: TextDecorationInput, from?: number, to?: number): void;
  /** The decorations of the range. */
  getTextDecorations(block: BlockId, from?: number, to?: number): TextDecoration[];
  /** Toggles the underline of the range. */
  toggleTextDecorationUnderline(block: BlockId, from?: number, to?: number): void;
  /** Toggles the strikethrough of the range. */
  toggleTextDecorationStrikethrough(block: BlockId, from?: number, to?: number): void;
  /** Toggles the overline of the range. */
  toggleTextDecorationOverline(block: BlockId, from?: number, to?: number): void;

  // ---- Paragraphs and lines ----
  /** The alignment of a paragraph, or of the block. */
  getTextHorizontalAlignment(block: BlockId, paragraph?: number): HorizontalTextAlignment | undefined;
  /** Sets the alignment (every paragraph unless one is given; none removes it). */
  setTextHorizontalAlignment(block: BlockId, alignment?: HorizontalTextAlignment, paragraph?: number): void;
  /** The alignment the text is drawn with. */
  getTextEffectiveHorizontalAlignment(block: BlockId): HorizontalTextAlignment;
  /** The list style of a paragraph. */
  getTextListStyle(block: BlockId, paragraph: number): ListStyle;
  /** Sets the list style (every paragraph unless one is given). */
  setTextListStyle(block: BlockId, style: ListStyle, paragraph?: number, level?: number): void;
  /** The list level of a paragraph. */
  getTextListLevel(block: BlockId, paragraph: number): number;
  /** Sets the list level. */
  setTextListLevel(block: BlockId, level: number, paragraph?: number): void;
  /** The line height of a paragraph, a multiple of the font's own line height. */
  getTextLineHeight(block: BlockId, paragraph: number): number;
  /** Sets the line height (none removes the paragraph's own). */
  setTextLineHeight(block: BlockId, lineHeight?: number, paragraph?: number): void;
  /** The paragraphs the range touches. */
  getTextParagraphIndices(block: BlockId, from?: number, to?: number): number[];
  /** The number of drawn lines. */
  getTextVisibleLineCount(block: BlockId): number;
  /** The text of a drawn line. */
  getTextVisibleLineContent(block: BlockId, line: number): string;
  /** The bounds of a drawn line in scene coordinates: the ink of its glyphs, or for a line without any (an empty line) an empty box where it starts on its baseline. */
  getTextVisibleLineGlobalBoundingBoxXYWH(block: BlockId, line: number): BoundingBox;
  /** The ink boxes of the range's characters. */
  getTextCharacterInkBoxes(block: BlockId, from?: number, to?: number): CharacterInkBox[];
  /** Sets text along SVG path data; anything but a string removes the path. */
  setTextOnPath(block: BlockId, svgPath?: string | null): void;
  /** The path the text follows, if any. */
  getTextOnPath(block: BlockId): string | undefined;
  /** Sets where along the path the text starts. */
  setTextOnPathOffset(block: BlockId, offset: number): void;
  /** Where along the path the text starts. */
  getTextOnPathOffset(block: BlockId): number;
  /** Sets the direction along the path. */
  setTextOnPathFlipped(block: BlockId, flipped: boolean): void;
  /** The direction along the path. */
  getTextOnPathFlipped(block: BlockId): boolean;

  // ---- Text cursor ----
  /** The selected range of the edited text, -1 when none, as the last update() left it: the range setTextCursorRange asks for, and the caret a key press moves, read so only after the next update(). */
  getTextCursorRange(): TextCursorRange;
  /** Selects a range of the edited text at the next update(). */
  setTextCursorRange(from?: number, to?: number): void;
  /** The caret's x on screen. */
  getTextCursorPositionInScreenSpaceX(): number;
  /** The caret's y on screen. */
  getTextCursorPositionInScreenSpaceY(): number;
  /** The caret position. */
  unstable_getCursorPosition(): TextStartEnd;
  /** The input method's composition range. */
  unstable_getCompositionRange(): TextStartEnd;
  /** Whether the caret lies in the composition. */
  unstable_isTextCursorInCompositionRange(): boolean;

  // ---- Variables and history ----
  /** The names of the text variables. */
  findAllVariables(): string[];
  /** The value of a text variable. */
  getVariableString(name: string): string;
  /** Sets a text variable (a new name beyond the setting "documents/maxListLength" variables is refused). A text block names it as {{name}}: each "{{name}}" in its text shows the value (while the text is edited, the reference as written). The name between the braces is taken whole, spaces included: "{{ name }}" names a variable " name ", and stays as written where there is none. */
  setVariableString(name: string, value: string): void;
  /** Removes a text variable. */
  removeVariable(name: string): void;
  /** Whether the block's text holds a reference "{{…}}" (to a variable set or not). */
  referencesAnyVariables(block: BlockId): boolean;
  /** Creates an undo history and returns its id, which names no other history while the process runs. */
  createHistory(): number;
  /** Destroys an undo history. */
  destroyHistory(history: number): void;
  /** The active undo history (created on first use). */
  getActiveHistory(): number;
  /** Makes the history the active one; the scene is restored from its current step in the next update. Throws when that step cannot be restored under the engine's settings (an Error whose code is "EDITOR.HISTORY_NOT_ACTIVATED"): the active history, both histories' steps and the scene stay as they are. */
  setActiveHistory(history: number): void;
  /** Goes one step back in the active history now (in an update of its own, after the steps asked for before it); nothing when there is no step back. Throws when the step cannot be restored (an Error whose code is "EDITOR.HISTORY_STEP_NOT_RESTORED"): the step is dropped from the history and the scene stays as it was. */
  undo(): void;
  /** Goes one step forward in the active history now (in an update of its own, after the steps asked for before it); nothing when there is no step forward. Throws when the step cannot be restored (an Error whose code is "EDITOR.HISTORY_STEP_NOT_RESTORED"): the step is dropped from the history and the scene stays as it was. */
  redo(): void;
  /** Whether the active history has a step back. */
  canUndo(): boolean;
  /** Whether the active history has a step forward. */
  canRedo(): boolean;
  /** Records the scene's present state as an undo step in the next update. */
  addUndoStep(): void;
  /** Drops the current undo step; the scene keeps its state. */
  removeUndoStep(): void;
  /** Calls back after an update in which a history changed (0) or another history became active (1). */
  subscribeToHistoryWithKind(callback: (kind: number) => void): number;

  // ---- Block state ----
  /** Whether the block is ready, loading or failed. */
  getState(block: BlockId): BlockState;
  /** Reports the state of a block the host provides content for. */
  setState(block: BlockId, state: BlockState): void;

  // ---- Settings ----
  /** Reads a boolean setting. */
  getSettingBool(keypath: string): boolean;
  /** Writes a boolean setting. */
  setSettingBool(keypath: string, value: boolean): void;
  /** Reads an integer setting. */
  getSettingInt(keypath: string): number;
  /** Writes an integer setting (a number beyond 32 bits, NaN or an infinity is refused). */
  setSettingInt(keypath: string, value: number): void;
  /** Reads a float setting. */
  getSettingFloat(keypath: string): number;
  /** Writes a float setting. */
  setSettingFloat(keypath: string, value: number): void;
  /** Reads a string setting. */
  getSettingString(keypath: string): string;
  /** Writes a string setting ("basePath" among them); one a scene document carries holds no U+0000. */
  setSettingString(keypath: string, value: string): void;
  /** Reads a colour setting. */
  getSettingColor(keypath: string): Color;
  /** Writes a colour setting. */
  setSettingColor(keypath: string, color: ColorInput): void;
  /** Reads a colour setting as r, g, b, a. */
  getSettingColorRGBA(keypath: string): RGBA;
  /** Writes a colour setting from r, g, b, a. */
  setSettingColorRGBA(keypath: string, r: number, g: number, b: number, a: number): void;
  /** Reads an enumeration setting by name. */
  getSettingEnum(keypath: string): string;
  /** Writes an enumeration setting by name. */
  setSettingEnum(keypath: string, value: string): void;
  /** Every setting's key path. */
  findAllSettings(): string[];
  /** The value type of a setting. */
  getSettingType(keypath: string): PropertyType;
  /** The names an enumeration setting takes. */
  getSettingEnumOptions(keypath: string): string[];

  // ---- Asset sources ----
  /** Registers an empty local asset source. */
  addLocalAssetSource(id: string, supportedMimeTypes: string[]): void;
  /** Removes an asset source. */
  removeAssetSource(id: string): void;
  /** The ids of the asset sources, in byte order. */
  findAllAssetSources(): string[];
  /** Registers an asset source whose operations are JavaScript functions; each answers once through its result handler. */
  addAssetSource(source: AssetSourceConfig): void;
  /** Registers or fills a local source from a definition document and returns its id. */
  addLocalAssetSourceFromJSONString(json: string, basePath?: string, matcher?: string[]): string;
  /** Loads a definition document (its base path is the folder above the document's) and registers or fills its source. */
  addLocalAssetSourceFromJSONURI(uri: string, matcher?: string[]): Promise<string>;
  /** Adds an asset; resolves once the source (a host source: its addAsset) has made the change. */
  addAssetToSource(sourceId: string, asset: AssetDefinition): Promise<void>;
  /** Removes an asset; resolves once the source has made the change. */
  removeAssetFromSource(sourceId: string, assetId: string): Promise<void>;
  /** Tells the updated-subscribers that the source's contents changed. */
  assetSourceContentsChanged(sourceId: string): void;
  /** The source's groups. */
  getAssetSourceGroups(sourceId: string): Promise<string[]>;
  /** The source's licence (empty texts when it has none). */
  getAssetSourceLicense(sourceId: string): AssetNameUrl;
  /** The source's credits (empty texts when it has none). */
  getAssetSourceCredits(sourceId: string): AssetNameUrl;
  /** The MIME types the source accepts. */
  getAssetSourceSupportedMimeTypes(sourceId: string): string[];
  /** One page of the source's assets for the query. */
  findAssetSourceAssets(sourceId: string, query: AssetQuery): Promise<AssetQueryPage>;
  /** One asset by id, or null. */
  fetchAssetSourceAsset(sourceId: string, assetId: string, options?: { locale?: string }): Promise<AssetResult | null>;
  /** Applies the asset through its source and resolves with the block the source reports. */
  applyAssetSourceAsset(sourceId: string, asset: AssetResult): Promise<BlockId>;
  /** Applies the asset to an existing block through its source. */
  applyAssetSourceAssetToBlock(sourceId: string, asset: AssetResult, block: BlockId): Promise<void>;
  /** Applies one property of the asset through its source. */
  applyAssetSourceProperty(sourceId: string, asset: AssetResult, property: AssetProperty): Promise<void>;
  /** Applies the asset the engine's own way (a page of a preset size, or a new block in the current page) and resolves with the new block. */
  defaultApplyAsset(asset: AssetResult): Promise<BlockId>;
  /** Applies the asset to an existing block the engine's own way: a page-format preset changes its geometry, any other asset's "uri" becomes its media. */
  defaultApplyAssetToBlock(asset: AssetResult, block: BlockId): Promise<void>;
  /** Calls back with the id of each source added, after the update that delivers it. */
  subscribeToAssetSourceAdded(callback: (sourceId: string) => void): number;
  /** Calls back with the id of each source removed. */
  subscribeToAssetSourceRemoved(callback: (sourceId: string) => void): number;
  /** Calls back once per update with the id of each source whose contents changed. */
  subscribeToAssetSourceUpdated(callback: (sourceId: string) => void): number;

  // ---- URIs, resources and colour spaces ----
  /** Installs a synchronous URI resolver, called during update; an answer that is no string (or a throw) resolves to "". */
  setURIResolver(resolver: (uri: string) => string): void;
  /** Installs an asynchronous URI resolver that answers through its completion, once. */
  setURIResolverAsync(resolver: (uri: string, done: (result: string | Error | null) => void) => void): void;
  /** The URI as the engine loads it: through the host's resolver, else joined onto the base path. */
  getAbsoluteURI(uri: string): Promise<string>;
  /** The URI joined onto the base path, whatever resolver is installed. */
  defaultURIResolver(uri: string): string;
  /** The MIME type of the resource's content ("unknown" when it is not recognised); loads it when needed. */
  getMimeType(uri: string): Promise<string>;
  /** The colour in sRGB (0) or CMYK (other values); 2 (a spot colour) is refused. */
  convertColorToColorSpace(color: ColorInput, colorSpace: number): Color;
  /** The loaded resources of the scene that are not fetched over HTTP, with their sizes, sorted. */
  findAllTransientResources(): TransientResource[];
  /** The http, https and file URIs of image fills, video fills and audio blocks. */
  findAllMediaURIs(): string[];
  /** Makes every block and document typeface use the new URI; both are loaded afresh. */
  relocateResource(currentUri: string, relocatedUri: string): void;
  /** All bytes of a transient resource of the scene. */
  getResourceData(uri: string, chunkSize?: number): Promise<Uint8Array>;
  /** Loads again the resources the blocks and their descendants use (all blocks for an empty list); rejects when one cannot be fetched, and the failed blocks show the error; bytes that do not decode fail later, when the picture is decoded, in getState. */
  forceLoadResources(blocks: BlockId[]): Promise<void>;
  /** Hands a native pixel buffer's address to the engine (not supported on this platform: it throws for a valid block). */
  setNativePixelBuffer(block: BlockId, pointer: number): void;

  // ---- Export ----
  /** Exports a page, a block or the scene (PDF: one page per page) as image or document bytes. */
  exportToBuffer(block: BlockId, mimeType: ExportMimeType, options?: ExportOptions): Promise<Uint8Array>;
  /** Exports the block and a mask of the pixels in the mask colour. */
  exportWithColorMaskToBuffer(block: BlockId, mimeType: ExportMimeType, maskR: number, maskG: number, maskB: number, options: ColorMaskExportOptions): Promise<[Uint8Array, Uint8Array]>;
  /** Exports a page from timeOffset for duration seconds (at least one frame: a duration of 0 or less gives the single frame at timeOffset, where exportAudioToBuffer exports the whole page; getDuration of the page gives all of it) as an MP4 file of H.264 video (the export size rounded down to even sides) and AAC audio (the page's mixed sound, silence while the application is paused), one frame per update(); progress gets (frames rendered, frames in the file, total frames). */
  exportVideoToBuffer(block: BlockId, timeOffset: number, duration: number, mimeType: 'video/mp4', progressCallback: (rendered: number, encoded: number, total: number) => void, resultCallback: (error: Error | null, data?: Uint8Array) => void, options: ExportVideoOptions): void;
  /** Exports the mixed sound of a page, track, group or block (a scene: its first page) from timeOffset for duration seconds (a duration not above 0, such as 0, -1 or NaN, exports all of it) as WAV (32-bit float) or M4A (AAC, with an edit list that skips the encoder's priming) at 48000 Hz stereo, up to a second per update(); progress counts frames of 10 ms of the mix (a page of 10 s reports a total of 1,000); a mix louder than -0.5 dBFS is turned down to that level, the same in every format (also in the sound of exportVideoToBuffer); the callbacks arrive after the update() that made the progress, and the page has the playback time it had before (as after a video export). A mixed sound larger than the setting "audioExport/maxOutputMiB" (2048 MiB; 384,000 bytes a second, the WAV file's size), or longer than a day (86,400 s), is refused before work starts. */
  exportAudioToBuffer(block: BlockId, timeOffset: number, duration: number, mimeType: ExportAudioMimeType, progressCallback: (rendered: number, encoded: number, total: number) => void, resultCallback: (error: Error | null, data?: Uint8Array) => void, options: ExportAudioOptions): void;

  // ---- Thumbnails ----
  /** Frames of a video fill (its video at evenly spaced times from timeBegin to timeEnd) or renderings of a block (at the middle of each of the range's equal slices, after its time offset), thumbnailHeight pixels high, as RGBA pixels (not premultiplied) during update(); an error ends the request. At most "thumbnails/maxFrames" (10,000) frames. Returns the request handle (0 when refused, the error then reaches the callback). */
  generateVideoThumbnailSequence(block: BlockId, thumbnailHeight: number, timeBegin: number, timeEnd: number, numberOfFrames: number, callback: (error: Error | null, frame?: { frameIndex: number, width: number, height: number, data: Uint8Array }) => void): number;
  /** The waveform of an audio block or video fill over the range: numberOfSamples levels in [0, 1] (per channel, interleaved) in chunks of samplesPerChunk, during update(); media without sound fails with "The video does not contain any audio tracks.". At most "thumbnails/maxWaveformSamples" (4,194,304) samples and "thumbnails/maxSamplesPerChunk" (1,048,576) per chunk, checked before any work, and never a chunk of more values than a JavaScript array of 2^26. Returns the request handle (0 when refused, the error then reaches the callback). */
  generateAudioThumbnailSequence(block: BlockId, samplesPerChunk: number, timeBegin: number, timeEnd: number, numberOfSamples: number, numberOfChannels: number, callback: (error: Error | null, chunk?: { chunkIndex: number, samples: number[] }) => void): number;
  /** Cancels a thumbnail or waveform request: it ends at its turn without another call of its callback; an unknown handle is ignored. */
  cancelVideoThumbnailSequenceGeneration(handle: number): void;
  /** The same as cancelVideoThumbnailSequenceGeneration. */
  cancelAudioThumbnailSequenceGeneration(handle: number): void;
  /** A JPEG of a video fill's frame at one second, height pixels high with the width of the video's displayed aspect ratio; a height that is not finite or below 0 is refused. */
  getVideoFillThumbnail(fill: BlockId, height: number): Promise<Uint8Array>;
  /** A JPEG grid of a video fill's frames, row by row: cell k of n shows (k + 0.5) × duration / n (a single cell 0.5 s); at most "thumbnails/maxFrames" (10,000) cells. */
  getVideoFillThumbnailAtlas(fill: BlockId, columns: number, rows: number, height: number): Promise<Uint8Array>;
  /** A JPEG grid of a page drawn at evenly spaced times, row by row: cell k of n at its time offset + duration × (k + 0.5) / n; at most "thumbnails/maxFrames" (10,000) cells. */
  getPageThumbnailAtlas(page: BlockId, columns: number, rows: number, height: number): Promise<Uint8Array>;

  // ---- Editor environment ----
  /** Sets the distances from the viewport edges (screen points) that framing keeps free; finite and not negative. */
  setSafeAreaInsets(left: number, top: number, right: number, bottom: number): void;
  /** The safe-area insets. */
  getSafeAreaInsets(): SafeAreaInsets;
  /** The process's virtual memory size in bytes. */
  getUsedMemory(): number;
  /** The memory the system has free, in bytes. */
  getAvailableMemory(): number;
  /** The largest side of an export in pixels (the drawing layer's surface limit). */
  getMaxExportSize(): number;
  /** The mouse cursor the editor asks the host to show. */
  getCursorType(): CursorType;
  /** The rotation of that cursor in radians. */
  getCursorRotation(): number;
  /** Whether a crop, transform, move, drag selection or touch gesture is in progress. */
  unstable_isInteractionHappening(): boolean;
  /** Lets the blocks, the blocks of the types, or (empty list) every block of the scene reach past their page by that share of their size. */
  setMovementConstraint(targets: (BlockId | string)[], overshoot: number): void;
  /** The overshoot in force for the block (its own, its page's, its type's, the scene's), -1 for none. */
  getMovementConstraint(block: BlockId): number;
  /** Removes the targets' own constraints (no list: the scene's). */
  removeMovementConstraint(targets?: (BlockId | string)[]): void;
  /** Has no effect. */
  setContext(context?: unknown): void;
  /** Always the empty string. */
  getLayout(): string;
  /** Has no effect. */
  setLayout(layout?: unknown): void;
  /** Always undefined. */
  getInternalAPI(): undefined;

  // ---- Usage tracking ----
  /** Starts usage tracking (events go only to an endpoint the host names). */
  startTracking(userId: string, deviceId: string): void;
  /** Sets the endpoint usage events are posted to. */
  overrideTrackingEndpoint(url: string): void;
  /** Sets the identity one engine hands to another. */
  setTrackingMetadata(metadata: Partial<TrackingMetadata>): void;
  /** The tracking identity. */
  getTrackingMetadata(): TrackingMetadata;

  // ---- Buffers ----
  /** Creates an empty in-memory buffer and returns its "buffer://" URI, usable wherever a resource URI is; throws beyond the buffers an archive of them holds ("archival/maxEntryCount" less 8, docs/exports.md). A resource that names a buffer still empty waits for its bytes rather than failing: until setBufferData writes some, the exports of the blocks that use it, saveSceneToArchive and forceLoadResources stay pending (a render server that names a buffer and uploads nothing waits until it uploads, or until the engine is disposed). */
  createBuffer(): string;
  /** Destroys a buffer; what was loaded from it is dropped. */
  destroyBuffer(uri: string): void;
  /** The buffer's length in bytes. */
  getBufferLength(uri: string): number;
  /** Grows (with zeros) or cuts the buffer to the length, an integer from 0 to 4294967295 (any other number, 2**40, -1, 7.9 or NaN, is refused); growing beyond the setting "buffers/maxSize" (1 GiB) is refused. */
  setBufferLength(uri: string, length: number): void;
  /** A copy of the bytes from the offset. */
  getBufferData(uri: string, offset: number, length: number): Uint8Array;
  /** Writes the bytes at the offset (an integer from 0 to 4294967295, as the length of setBufferLength), growing the buffer as needed, but not beyond the setting "buffers/maxSize" (1 GiB). The bytes are copied before the call returns, so the caller may change or drop its array at once; an upload of 8 MiB or more is copied by up to four threads together (the calling one among them) into memory kept from buffers destroyed before (131 MB: about 8 ms on two quiet cores, where a copy into fresh memory took 24 to 26). That is the steady state. The first uploads of a size in a process go into fresh memory, on the small pages the system has at hand (fresh huge pages cost a virtual machine's host milliseconds each to back), and once such a buffer is destroyed its pages are moved onto huge pages in the background, in place (the memory of one block; where the system cannot, a new block on huge pages is made beside it), for the next upload of its size: on two cores, 131 MB held the thread 28 to 61 ms where Buffer.from of the same bytes took 58 to 96 (on fresh huge pages: 136 to 248 ms, 11 where the host still backed memory just freed), and four 110-MB uploads made at once 25 to 47 ms each (73 to 178 ms on fresh huge pages), in the rows "hold" and "upload" of bench/photo_thumbnail.js. A host that wants the first uploads of a burst as quick as later ones sets "buffers/readyBlocks" (0 by default) to how many it may have in flight at once: after each upload that grows a buffer, a thread of background work makes blocks of its size written through until that many, in use or kept, would serve one (kept ones within 32 and 2 GiB, or an eighth of the machine's memory), so that four 110-MB uploads made at once after one request held the thread 4.3 to 7.4 ms each with 4, where they held it 24 to 33 without (the last once 45 ms, its block not yet made when the burst came: the host backs fresh huge pages 130 to 320 ms a block of 110 MB); that memory is held ahead of demand, resident until the system runs short (its pages are offered back, as any kept block's are). */
  setBufferData(uri: string, offset: number, data: Uint8Array | ArrayBuffer): void;
  /** Copies of every buffer with its URI. */
  cloneBuffers(): BufferEntry[];
  /** Makes buffers again from a cloneBuffers list under their URIs; throws, changing nothing, for more buffers than createBuffer makes. */
  restoreBuffers(buffers: BufferEntry[]): void;
}
