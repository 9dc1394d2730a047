/* Collection agents: the shop's contracts with banks for issuing bank slips. Shared with
   the back-office program.

   AGENTES_COBRANCA: one row per agent (key CODIGO from GEN_AGENTES_COBRANCA_ID). ACODBANCO
   is the bank's three-digit code (BANCOS); NOSSO_NUMERO the last slip number handed out,
   advanced only in a short transaction of its own so two stations never share one;
   QTDE_DIG_NOSSO_NUMERO the characters of a slip number. Flags are one character, "T" or
   "F". TIPO_IMPRESSAO_BOLETO "L" laser printing (the till prints those at the sale's
   close). The remittance columns are the back office's, carried along.

   INSTRUCOES_COBRANCA: the collection instruction codes of each bank. */
CREATE SEQUENCE GEN_AGENTES_COBRANCA_ID;

CREATE TABLE AGENTES_COBRANCA (
  CODIGO                      INTEGER NOT NULL,
  ACODEMPRESA                 VARCHAR(2),
  NOME                        VARCHAR(60),
  ACODBANCO                   VARCHAR(3),
  AGENCIA                     VARCHAR(10),
  DIG_AGENCIA                 VARCHAR(2),
  CONTA                       VARCHAR(15),
  DIG_CONTA                   VARCHAR(2),
  CONVENIO                    VARCHAR(20),
  CARTEIRA                    VARCHAR(5),
  TIPO_CARTEIRA               VARCHAR(10),
  MODALIDADE                  VARCHAR(10),
  ESPECIE                     VARCHAR(10),
  LOCAL_PAGAMENTO             VARCHAR(100),
  COD_INSTR_COB1              VARCHAR(5),
  COD_INSTR_COB2              VARCHAR(5),
  MSG_INSTRUCAO1              VARCHAR(100),
  MSG_INSTRUCAO2              VARCHAR(100),
  MSG_INSTRUCAO3              VARCHAR(100),
  MSG_PROTESTO                VARCHAR(100),
  DIAS_PROTESTO               INTEGER,
  TIPO_DIAS_PROTESTO          INTEGER DEFAULT 0,
  IMPRIMIR_MSG_PROTESTO_AUTO  CHAR(1) DEFAULT 'F',
  NOSSO_NUMERO                INTEGER,
  QTDE_DIG_NOSSO_NUMERO       INTEGER,
  EMITE_BOLETO                CHAR(1) DEFAULT 'T',
  TIPO_IMPRESSAO_BOLETO       CHAR(1),
  CONTA_AGENTE_COB_ID         INTEGER,
  COD_RESPONS                 VARCHAR(20),
  DIG_COD_RESPONS             VARCHAR(2),
  CODIGO_TRANSMISSAO          VARCHAR(20),
  LOCAL_ARQ_REMESSA           VARCHAR(255),
  NOME_ARQ_REMESSA            VARCHAR(60),
  NUM_ULT_LOTE                INTEGER,
  SEQ_REMESSA                 INTEGER,
  CONSTRAINT PK_AGENTES_COBRANCA PRIMARY KEY (CODIGO),
  CONSTRAINT FK_AGENTES_COBRANCA_CONTA FOREIGN KEY (CONTA_AGENTE_COB_ID) REFERENCES CONTAS (ID)
);
CREATE INDEX IDX_AGENTES_COBRANCA_EMPRESA ON AGENTES_COBRANCA (ACODEMPRESA);

CREATE TABLE INSTRUCOES_COBRANCA (
  CODIGO                      VARCHAR(5) NOT NULL,
  ACODBANCO                   VARCHAR(3) NOT NULL,
  DESCRICAO                   VARCHAR(100),
  CONSTRAINT PK_INSTRUCOES_COBRANCA PRIMARY KEY (CODIGO, ACODBANCO)
);
