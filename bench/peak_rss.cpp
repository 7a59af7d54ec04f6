// Runs a command and writes its peak resident memory as "Maximum resident set size
// (kbytes): N" to the file named first, like /usr/bin/time -v -o FILE does.
//
//   peak_rss FILE COMMAND [ARGUMENT...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_rss FILE COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return 2;
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    if (FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "Maximum resident set size (kbytes): %ld\n", usage.ru_maxrss);
        std::fclose(out);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
