'use strict';
// What the history tests compare: a scene's document with its blocks in the
// order of their ids, and without the order of the camera among the scene's
// children (a restoration attaches the camera to the scene anew, and a
// reload may store blocks in another order). With `withoutDerived`, also
// without what any load of the document derives anew: the scene's page
// dimensions, from its pages.
async function sceneDocumentOf(engine, { withoutDerived = false } = {}) {
  const text = await engine.saveSceneToString(engine.findByType('scene')[0]);
  const document = JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));
  document.designElements.sort((a, b) => a.entity - b.entity);
  const ofScene = new Set(document.designElements
    .filter((element) => ['//velmar.qor/camera', '//velmar.qor/page', '//velmar.qor/scene'].includes(element.id))
    .map((element) => element.entity));
  for (const element of document.designElements) {
    if (ofScene.has(element.entity)) delete element.block_sorting_order;
    if (withoutDerived && element.id === '//velmar.qor/scene') delete element.pageDimensions;
  }
  document.hierarchy.children.sort((a, b) => a.key - b.key);
  for (const entry of document.hierarchy.children) if (ofScene.has(entry.key)) entry.value.sort((a, b) => a - b);
  return JSON.stringify(document);
}

// A new graphic with a colour fill on the page, its red picked by `i`.
function addColouredGraphic(engine, page, i) {
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  const fill = engine.createFill('color');
  engine.setColorRGBA(fill, 'fill/color/value', (i % 7) / 7, 0.5, 0.25, 1);
  engine.setFill(graphic, fill);
  engine.appendChild(page, graphic);
  return graphic;
}

// A new graphic with a rectangle and a fill of `fillKind` (a colour unless
// told) under `parent`.
function graphicIn(engine, parent, fillKind = 'color') {
  const graphic = engine.create('graphic');
  engine.setShape(graphic, engine.createShape('rect'));
  engine.setFill(graphic, engine.createFill(fillKind));
  engine.appendChild(parent, graphic);
  return graphic;
}

module.exports = { sceneDocumentOf, addColouredGraphic, graphicIn };
