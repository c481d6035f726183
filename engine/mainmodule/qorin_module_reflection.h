// The reflection records the main module registers, and the helpers every
// registration goes through.
//
// Each record is registered under its reflection name ("qor/<area>/<Type>"
// unless the type says otherwise); its identifier is the FNV-1a hash of the
// name. A name whose identifier another type already holds is a programming
// fault: the process ends with a message naming both types. Registering the
// same types again (for a second engine of the process) replaces their
// entries in place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/meta_factory.h"
#include "engine/ecs/meta_handles.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"

namespace qor::mainmodule {

// Every reflection name the main module has registered, in registration
// order (each once, however many engines registered them).
std::vector<std::string> reflectionNames();

// Registers all records in their fixed order.
void registerReflection();

namespace reflection_detail {

// Ends the process when a type other than `type` already resolves under
// the identifier of `name`.
void claimReflectionName(std::string_view name, const ecs::MetaTypeHandle& type);

// A component, event, command or scope group: the per-component functions
// (without the copy for a type without data), then the members.
template <typename T>
reflection::MetaComponent<T> component(std::string_view name) {
  claimReflectionName(name, ecs::MetaContext::resolve<T>());
  return reflection::MetaComponent<T>(name);
}

// A value record without per-component functions.
template <typename T>
reflection::MetaRecord<T> record(std::string_view name) {
  claimReflectionName(name, ecs::MetaContext::resolve<T>());
  return reflection::MetaRecord<T>(name);
}

// An enumeration (or the entity type): the constructor from and the
// conversion to `unsigned int`, then the values.
template <typename E>
reflection::MetaEnum<E> enumeration(std::string_view name) {
  claimReflectionName(name, ecs::MetaContext::resolve<E>());
  return reflection::MetaEnum<E>(std::string(name));
}

// The groups of records, in the order in which they are registered.
void registerEntityAndEditorRecords();         // entity, data-less commands, transforms, editor enums
void registerInputAndTextRecords();            // mouse, touch and keyboard events, text editing
void registerAppearanceAndStrokeRecords();     // crop, opacity, fill colour, gradients, strokes, crop commands
void registerBlockScopes();                    // the block scope groups and record
void registerGlobalScopes();                   // the global scope state, groups and record
void registerElementCommandsAndEnumerations();  // element commands and results, scene, blend, easing enums
void registerFillSceneAndCameraProps();        // fill, scene and camera props, image sources
void registerInAndOutAnimationProps();         // pixel-stream fill, in and out animations
void registerLoopAndTextAnimationProps();      // loop and text animations, cut-out enums

}  // namespace reflection_detail
}  // namespace qor::mainmodule
