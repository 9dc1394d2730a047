// Stands in for the DANFE program in the tests: writes its arguments, one a line, to
// "argumentos.txt" in the folder PDV_DANFE_STUB_PASTA names, copies there every file of the
// folder its "a=" file is in, and ends with the code PDV_DANFE_STUB_CODIGO gives ("abortar":
// it crashes).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const char* pasta = std::getenv("PDV_DANFE_STUB_PASTA");
    if (pasta == nullptr)
        return 90;
    const fs::path saida(pasta);
    std::ofstream argumentos(saida / "argumentos.txt", std::ios::binary);
    for (int i = 1; i < argc; ++i) {
        const std::string argumento(argv[i]);
        argumentos << argumento << '\n';
        if (argumento.rfind("a=", 0) == 0) {
            for (const auto& entrada : fs::directory_iterator(fs::path(argumento.substr(2)).parent_path()))
                fs::copy_file(entrada.path(), saida / entrada.path().filename(), fs::copy_options::overwrite_existing);
        }
    }
    argumentos.close();
    const char* codigo = std::getenv("PDV_DANFE_STUB_CODIGO");
    if (codigo != nullptr && std::string(codigo) == "abortar")
        std::abort();
    return codigo != nullptr ? std::atoi(codigo) : 0;
}
