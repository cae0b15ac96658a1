// Writes data/protected/ from the shipped table:
//   make_protected_db <table.csv> <output directory>
#include "database/tools/ProtectedDbWriter.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <table.csv> <output directory>\n", argv[0]);
        return 2;
    }
    try {
        ProtectedDbWriter::Write(argv[1], argv[2]);
    } catch (const KqException &error) {
        std::fprintf(stderr, "%s\n", error.GetMessage());
        return 1;
    }
    return 0;
}
