/* The bridge's frame: a 4-byte big-endian length, then that many bytes of
 * JSON text. Lengths above the remote protocol's content bound are refused
 * before anything is allocated, and the connection is then closed. */
#ifndef VEK_EXTERNALS_VEKNODE_FRAME_H
#define VEK_EXTERNALS_VEKNODE_FRAME_H
#include <cstdint>
#include <string>

namespace veknode {

constexpr uint32_t kMaxFrame = 64u << 20;     /* bytes of JSON text in one frame */
constexpr long kMaxLine = 64L << 10;          /* bytes of one output line; longer ones are cut */

/* The 4 length bytes and the text, or an empty block for a text too long. */
std::string frame_encode(const std::string &text);

/* Reads one frame through read(arg, buffer, count), which answers count or
 * a short/negative count. 1 with the text, 0 when the peer ended or a read
 * failed, -1 for a length past the bound (nothing read after it). */
int frame_read(long (*read)(void *arg, char *buffer, long count), void *arg, std::string &text);

/* One line through next(arg, &byte) (0 at the end): the line without its
 * line end, "\r" dropped, cut at kMaxLine bytes (the rest is the next
 * line). 1 with a line, 0 at the end with nothing read. */
int line_read(long (*next)(void *arg, char *byte), void *arg, std::string &line);

}
#endif
