// What the budgets of documents count in a saved document, for the tests
// (and benchmarks) that hold scenes to them.
'use strict';

// The JSON of a saved uncompressed document ("QOR1" and its Base64).
const parsedDocument = (text) => JSON.parse(Buffer.from(text.slice(4), 'base64').toString('utf8'));

// The values of a JSON value, as "documents/maxValues" counts them (member
// names are none).
function valuesOf(value) {
  if (value === null || typeof value !== 'object') return 1;
  return 1 + Object.values(value).reduce((sum, item) => sum + valuesOf(item), 0);
}

module.exports = { parsedDocument, valuesOf };
