/* The two URL schemes a page uses to reach the patcher, "vekmessage:" and
 * "vek:", and the text helpers of the web view box: the split of a scheme
 * URL at its first colon, the split of its rest into atoms, and the removal
 * of percent escapes from file URLs. */
#ifndef VEK_WEB_CLIENT_SCHEMES_H
#define VEK_WEB_CLIENT_SCHEMES_H
#include "kernel/vek.h"

#include <string>
#include <vector>

/* Limits of one request: a piece of at most 1023 bytes, at most 1024 pieces. */
constexpr size_t kSchemePieceMax = 1023;
constexpr size_t kSchemePiecesMax = 1024;

/* Splits "scheme:rest" at the first colon; false when there is no colon
 * or fewer than two characters follow it (the request is not passed on). */
bool cweb_splitschemeurl(const std::string &url, std::string &scheme, std::string &rest);

/* The rest of a scheme URL as atoms: cut at every "/" not after a "\", a
 * final "/" adding no piece, each piece URL-decoded and read as a number
 * or a symbol. An empty rest gives one empty symbol. A piece over
 * kSchemePieceMax bytes or more than kSchemePiecesMax pieces refuses the
 * whole request: false, with why in the error text, and no atoms. */
bool cweb_splitrest(const std::string &rest, std::vector<atom> &out, std::string *why = nullptr);

/* One piece as an atom: empty gives the empty symbol; digits with at most
 * one "." and a leading "-" a number (float with the "."); else a symbol. */
atom cweb_makeatom(const std::string &piece);

/* Each "%" followed by two hexadecimal digits becomes that byte; any other
 * "%" and every "+" stay. */
std::string cweb_removeescapes(const std::string &text);

#endif
