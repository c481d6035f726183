// Compiled (not run) against index.d.ts by typescript_versions.test.js:
// the main paths of a script type-check, and the mistakes marked
// with a @ts-expect-error do not.
import { createEngine, pump, ColorInput, ExportOptions, BlockId, Typeface } from '../../../..';

async function build(): Promise<Uint8Array> {
  const engine = createEngine('', 'cpu');
  const scene: BlockId = engine.createScene('Free');
  const page = engine.create('page');
  engine.setWidth(page, 1080);
  engine.setHeight(page, 1080);
  engine.appendChild(scene, page);

  const card = engine.create('graphic');
  engine.setShape(card, engine.createShape('rect'));
  const gradient = engine.createFill('gradient/linear');
  const red: ColorInput = { colorSpace: 0, components: { x: 1, y: 0, z: 0, w: 1 } };
  engine.setGradientColorStops(gradient, 'fill/gradient/colors', [{ stop: 0, color: red }, { stop: 1, color: { tint: 1 } }]);
  engine.setFill(card, gradient);
  engine.setPositionX(card, 100);
  engine.setPositionY(card, 100);
  engine.setDropShadowEnabled(card, true);
  engine.setDropShadowColor(card, { components: { x: 0, y: 0, z: 0, w: 0.5 } });
  engine.setBlendMode(card, 'Multiply');
  engine.setStrokeStyle(card, 'Dashed');
  engine.appendChild(page, card);

  const blur = engine.createBlur('uniform');
  engine.setFloat(blur, 'blur/uniform/intensity', 0.5);
  engine.setBlur(card, blur);
  engine.setBlurEnabled(card, true);

  const text = engine.create('text');
  engine.setString(text, 'text/text', '🌞 Hello');
  engine.setFloat(text, 'text/fontSize', 12);
  engine.setHeightMode(text, 'Auto');
  engine.setTextColor(text, red, 2, 7);
  engine.setTextFontWeight(text, 'bold', 2, 7);
  const typefaces: Typeface[] = engine.getTypefaces(text);
  const weights: string[] = typefaces.flatMap((t) => t.fonts.map((f) => f.weight));
  engine.appendChild(page, text);

  const unsubscribe = engine.subscribe([card], (events) => events.forEach((e) => e.type === 'Updated' && e.block));
  engine.unsubscribe(unsubscribe);
  const current: BlockId | null = engine.getCurrentPage(scene);
  const rgba = engine.getFillColorRGBA(card);
  engine.setColorRGBA(card, 'stroke/color', rgba.r, rgba.g, rgba.b, rgba.a);
  const state = engine.getState(card);
  if (state.type === 'Pending') console.log(state.progress);

  // @ts-expect-error: the { r, g, b, a } of the RGBA getters is not a colour object.
  engine.setColor(card, 'fill/color/value', { r: 1, g: 0, b: 0, a: 1 });
  // @ts-expect-error: blend modes are names.
  engine.setBlendMode(card, 3);
  // @ts-expect-error: no such export option key.
  const wrong: ExportOptions = { jpegQualty: 0.9 };

  const saved: string = await pump(engine, engine.saveSceneToString(scene));
  const loaded: BlockId = await pump(engine, engine.loadSceneFromString(saved));
  const options: ExportOptions = { targetWidth: 540, targetHeight: 540, jpegQuality: 0.9 };
  const png = await pump(engine, engine.exportToBuffer(loaded, 'image/png', options));
  engine.dispose();
  return current === null || weights.length === 0 || wrong ? png : png;
}

build().then((png) => console.log(png.length));
