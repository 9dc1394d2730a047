/* The demo company "01" with its main and one secondary activity. Its parameter row comes
   with the company parameters' demo script. */
INSERT INTO CNAE (ID, CODIGO, DESCRICAO) VALUES (1, '4711-3/02',
  'Comércio varejista de mercadorias em geral, com predominância de produtos alimentícios - supermercados');
INSERT INTO CNAE (ID, CODIGO, DESCRICAO) VALUES (2, '4712-1/00',
  'Comércio varejista de mercadorias em geral, com predominância de produtos alimentícios - minimercados, mercearias e armazéns');
INSERT INTO CNAE (ID, CODIGO, DESCRICAO) VALUES (3, '4721-1/02',
  'Padaria e confeitaria com predominância de revenda');
INSERT INTO CNAE (ID, CODIGO, DESCRICAO) VALUES (4, '4723-7/00',
  'Comércio varejista de bebidas');

INSERT INTO CADEMP (ACODEMP, ARAZAOSOCIAL, ANOMEFANTASIA, SIGLA, ACGC, ACGF, IM, CRT,
  EQUIPARADA_INDUSTRIA, INCL_PRG_CONCESSAO_CRED, COD_RECEITA_SPED, PERFIL_SPED,
  AENDERECO, NNUMERO, ABAIRRO, ACIDADE, AUF, ACEP, COD_MUNICIPIO,
  AFONE, AFAX, AEMAIL, AENDERECOWEB,
  ANOME_CONTATO, AENDERECO_CONTATO, NNUMERO_END_CONTATO, ACOMPL_END_CONTATO, ABAIRRO_CONTATO,
  ACIDADE_CONTATO, AUF_CONTATO, ACEP_CONTATO, AFONE_CONTATO)
VALUES ('01', 'MERCADO DEMONSTRACAO LTDA', 'Mercado Demonstração', 'DEMO', '11222333000181', '110042490114', '1234567', '1',
  'F', 'F', NULL, 'A',
  'Rua das Flores', 100, 'Centro', 'São Paulo', 'SP', '01001000', '3550308',
  '(11)3333-4444', NULL, 'contato@mercadodemo.com.br', 'www.mercadodemo.com.br',
  'Maria Souza', 'Rua das Flores', 100, 'Sala 2', 'Centro',
  'São Paulo', 'SP', '01001000', '(11)3333-4445');

INSERT INTO EMPRESAS_CNAE (ACODEMP, CNAE_ID, PRINCIPAL) VALUES ('01', 1, 'T');
INSERT INTO EMPRESAS_CNAE (ACODEMP, CNAE_ID, PRINCIPAL) VALUES ('01', 4, 'F');
