#include <gtest/gtest.h>

#include "core/DadosPessoais.h"

namespace {

struct Caso
{
    const char16_t* texto;
    const char16_t* mascarado;
};

// The first letter or digit of each word stays; the shape (punctuation, blanks) shows.
TEST(DadosPessoais, MascararDadoPessoalKeepsTheShapeAndOneCharacterPerWord)
{
    const Caso casos[] = {
        {u"", u""},
        {u"123.456.789-09", u"1**.***.***-**"},             // CPF as typed
        {u"12345678909", u"1**********"},                   // CPF as stored
        {u"12.345.678/0001-95", u"1*.***.***/****-**"},     // CNPJ
        {u"12345678000195", u"1*************"},
        {u"12.ABC.345/01DE-35", u"1*.***.***/****-**"},     // alphanumeric CNPJ
        {u"MARIA DA SILVA", u"M**** D* S****"},
        {u"JOSÉ  CONCEIÇÃO", u"J***  C********"},          // accented letters, two blanks
        {u"(85) 99876-5432", u"(8*) 9****-****"},
        {u"maria.silva@exemplo.com.br", u"m****.*****@*******.***.**"},
        {u"Rua das Flores, 120", u"R** d** F*****, 1**"},
        {u"60.000-000", u"6*.***-***"},                     // CEP
        {u"  ", u"  "},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(core::MascararDadoPessoal(QString::fromUtf16(c.texto)), QString::fromUtf16(c.mascarado))
            << QString::fromUtf16(c.texto).toStdString();
}

} // namespace
