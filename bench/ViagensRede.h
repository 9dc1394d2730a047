// The requests this process sent over its TCP connections (the database server's wire
// protocol among them): the data segments the kernel counted on each of the process's open
// sockets. A request and its answer are one round trip, and a request fits one segment, so
// the difference of two readings counts the round trips between them. Embedded, it reads 0.
#pragma once

#include <linux/tcp.h> // the kernel's tcp_info: glibc's lacks the data segment count
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

inline uint64_t SegmentosEnviados()
{
    uint64_t total = 0;
    std::error_code erro;
    for (const auto& entrada : std::filesystem::directory_iterator("/proc/self/fd", erro)) {
        std::error_code e;
        const std::string alvo = std::filesystem::read_symlink(entrada.path(), e).string();
        if (e || alvo.rfind("socket:", 0) != 0)
            continue;
        const int fd = std::atoi(entrada.path().filename().c_str());
        tcp_info info{};
        socklen_t tamanho = sizeof(info);
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &tamanho) == 0 &&
            tamanho >= offsetof(tcp_info, tcpi_data_segs_out) + sizeof(info.tcpi_data_segs_out))
            total += info.tcpi_data_segs_out;
    }
    return total;
}

} // namespace bench
