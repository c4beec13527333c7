/* The compressed patcher text of the clipboard, base64 and MD5. */
#ifndef VEK_KERNEL_COMPRESSION_H
#define VEK_KERNEL_COMPRESSION_H
#include "kernel/types.h"

#define COMPRESSION_BEGIN_MARKER "----------begin_vek5_patcher----------"
#define COMPRESSION_END_MARKER "-----------end_vek5_patcher-----------"
#define COMPRESSION_MAX_EXPANDED (256L * 1024 * 1024) /* decompression size limit */

VEK_BEGIN_C
VEK_API t_vek_err compression_compressjson(const char *json, long length, t_handle out);
VEK_API t_vek_err compression_decompressjson(const char *text, long length, t_handle out);
VEK_API long compression_istextcompressedjson(const char *text, long length);
VEK_API t_vek_err compression_compressjson_headless(const char *json, long length, t_handle *out);
VEK_API t_vek_err compression_decompressjson_headless(const char *text, long length, t_handle *out);

VEK_API void b64_init(void);                           /* the "base64" start-up step */
VEK_API t_vek_err b64_encode_nonl(const unsigned char *data, long count, char **text, long *size);
VEK_API t_vek_err b64_unencode_nonl(const char *text, long length, unsigned char **data, long *size);

/* A running MD5 digest (the crypto library's), of the size this record
 * always had. Every md5_init is ended by one md5_final, which frees what
 * md5_init took; a record is not copied while it runs. */
typedef struct vek_md5 { void *digest; unsigned char reserved[80]; } vek_md5;
VEK_API void md5_init(vek_md5 *ctx);
VEK_API void md5_update(vek_md5 *ctx, const void *data, long length);
/* The 16 bytes of the digest; zeros for a record that runs no digest. */
VEK_API void md5_final(vek_md5 *ctx, unsigned char digest[16]);
VEK_API void md5_string(const void *data, long length, char hex[33]); /* lower-case hex digest */
VEK_END_C
#endif
