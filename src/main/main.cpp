// Power Quorra Designer.
#include "app/DesignDoc.h"
#include "qt/QtProgram.h"

int main(int argc, char** argv) {
    // Lives on main's stack, so it outlasts the whole RunProgram call.
    CDesignDocFactory documents;
    return fw::qt::RunProgram(argc, argv, documents);
}
