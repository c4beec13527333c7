/* Where sound-file bytes come from and go to. A ByteSource is a readable,
 * seekable run of bytes (a file on disk or a block in memory) that the
 * readers share one position of; a read past the end gives fewer bytes,
 * never an error. A ScratchFile is an unnamed file in a folder that a
 * streaming writer fills and that is then handed, whole, to the atomic
 * writer: the file being replaced stays untouched until that last step. */
#ifndef VEK_AUDIO_BYTESOURCE_H
#define VEK_AUDIO_BYTESOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vekaudio {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual int64_t size() const = 0;
    /* Up to n bytes at the position, which advances by what was read. */
    virtual int64_t read(void *into, int64_t n) = 0;
    int64_t position() const { return pos_; }
    /* The descriptor of a file source (-1 for memory), for in-kernel copies. */
    virtual int descriptor() const { return -1; }
    void seek(int64_t pos) { pos_ = pos < 0 ? 0 : pos; }

    /* The file at a native path, or null when it cannot be opened. */
    static std::unique_ptr<ByteSource> openFile(const std::string &path);
    /* A view of size bytes at data, which must outlive the source. */
    static std::unique_ptr<ByteSource> fromMemory(const void *data, int64_t size);

protected:
    int64_t pos_ = 0;
};

class ScratchFile {
public:
    /* An unnamed file in the folder of target; fd() is -1 when none could be made. */
    explicit ScratchFile(const std::string &target);
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    int fd() const { return fd_; }
    /* Replaces target with what was written, through the atomic writer: 0 or an errno. */
    int commit(const std::string &target);

private:
    int fd_ = -1;
};

/* The folder part of a native path ("." without one). */
std::string folderOf(const std::string &path);

} // namespace vekaudio
#endif
