// Object mapping: TJsonObject::FromSimpleObject and ToSimpleObject copy values between a
// JSON object and an application object described by platform/reflection.h. The mapping
// is flat: only scalar-like properties take part; nested objects and arrays do not.
//
// Properties are visited in their list order (base classes' first), only those stored for
// the object (TPropertyInfo::IsStored).
//
// | kind                           | FromSimpleObject appends      | ToSimpleObject reads    |
// |--------------------------------|-------------------------------|-------------------------|
// | pkInteger, pkChar, pkWideChar  | jdtLong, the ordinal          | ReadInt, as ordinal     |
// | pkBoolean                      | jdtBool (ordinal != 0)        | ReadInt, as ordinal     |
// | pkEnumeration                  | jdtLong, the ordinal          | ReadInt, as ordinal     |
// | pkDateTime                     | jdtDateTime                   | ReadDateTime            |
// | pkFloat                        | jdtFloat                      | ReadFloat               |
// | pkString                       | jdtString                     | ReadString              |
// | pkSet                          | jdtString "a,b" (GetSetText)  | ReadString, SetSetText  |
// | pkVariant                      | see below                     | see below               |
// | pkInt64                        | jdtLong                       | ReadLong                |
// | pkOther                        | nothing                       | nothing                 |
//
// Variants, FromSimpleObject: empty or null -> a JSON null; type codes 2, 3, 16, 17, 18 ->
// jdtInt; 4, 5, 6 -> jdtFloat; 11 -> jdtBool; 19, 20 -> jdtLong; any other code (date 7,
// unsigned 64-bit 21, strings, arrays, by-reference codes) -> jdtString holding the
// variant's text (TVariant::ToString, whose errors propagate).
// Variants, ToSimpleObject: the kind of the member of exactly the property's name decides,
// and that member is read: jdtInt -> 32-bit integer (ReadInt), jdtLong -> 64-bit
// (ReadLong), jdtULong -> unsigned 64-bit (ReadULong), jdtFloat -> double, jdtDateTime ->
// date (ReadDateTime), jdtUtcDateTime -> date holding the UTC value (ReadUtcDateTime, not
// converted), jdtBool -> Boolean, jdtArray and jdtObject (a JSON null too) -> null
// variant; anything else (a string member, no member of the exact name because it was
// found only ignoring case) -> a string variant of ReadString of the member found.
//
// FromSimpleObject(AObject, ALowerCamelCase): clears this object first, always. With
// ALowerCamelCase the first code point of each name is lower-cased by the Unicode simple
// lower-case mapping (platform/unicode_case.h; "URL" -> "uRL", "Élan" -> "élan"). Members
// are appended without looking for an earlier one of the same name. The getter is called
// before the member is appended, so a getter that raises leaves no half member behind.
//
// ToSimpleObject(AObject, ACaseSensitive): finds the first member of exactly the property
// name, or, with ACaseSensitive false, the first member whose name equals it under Unicode
// simple case folding (linear, no lookup cache). No member: the property keeps its value.
// A jdtNone member reads as the empty value of the type.
//
// Errors: a class without registration (TObject::ClassInfo() null) raises EJsonException
// "Class "%s" doesn't have type information. Its properties are not registered for
// reflection" with TObject::ClassName() (FromSimpleObject raises it after clearing).
// Conversion errors of the reads (EJsonCastException "Cannot cast Array into Integer",
// EConvertError "'4x' is not a valid floating point value", ...) and errors of the
// accessors (EPropertyError for set text) propagate unchanged. Whatever was done before an
// error stays: members appended, properties set.
//
// Thread safety: none; the JSON object and the application object are used by one thread
// and must not change during the call.
#pragma once

#include "model/json_object.h"
#include "platform/reflection.h"
