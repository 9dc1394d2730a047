/* The companies (legal entities) of the shop and their economic activities. Shared with
   the back-office program; these are the columns the cash-desk program reads or writes.

   CADEMP: one row per company, key ACODEMP (two digits in practice, "01"); every
   company-bound table refers to it through its column ACODEMPRESA. Flags are one
   character, "T" or "F". */
CREATE TABLE CADEMP (
  ACODEMP                  VARCHAR(2) NOT NULL,
  ARAZAOSOCIAL             VARCHAR(60),
  ANOMEFANTASIA            VARCHAR(60),
  SIGLA                    VARCHAR(10),
  ACGC                     VARCHAR(18),   /* CNPJ, stored as digits by the edit mask */
  ACGF                     VARCHAR(20),   /* state registration */
  IM                       VARCHAR(20),   /* municipal registration */
  CRT                      CHAR(1),       /* tax regime code: 1 simples nacional ... 3 normal */
  EQUIPARADA_INDUSTRIA     CHAR(1) DEFAULT 'F',
  INCL_PRG_CONCESSAO_CRED  CHAR(1) DEFAULT 'F',
  COD_RECEITA_SPED         VARCHAR(10),
  PERFIL_SPED              CHAR(1),
  AENDERECO                VARCHAR(60),
  NNUMERO                  INTEGER,
  ABAIRRO                  VARCHAR(40),
  ACIDADE                  VARCHAR(40),
  AUF                      CHAR(2),
  ACEP                     VARCHAR(9),
  COD_MUNICIPIO            VARCHAR(7),    /* IBGE municipality code */
  AFONE                    VARCHAR(20),
  AFAX                     VARCHAR(20),
  AEMAIL                   VARCHAR(100),
  AENDERECOWEB             VARCHAR(100),
  ANOME_CONTATO            VARCHAR(60),
  AENDERECO_CONTATO        VARCHAR(60),
  NNUMERO_END_CONTATO      INTEGER,
  ACOMPL_END_CONTATO       VARCHAR(40),
  ABAIRRO_CONTATO          VARCHAR(40),
  ACIDADE_CONTATO          VARCHAR(40),
  AUF_CONTATO              CHAR(2),
  ACEP_CONTATO             VARCHAR(9),
  AFONE_CONTATO            VARCHAR(20),
  GLOGOTIPO                BLOB SUB_TYPE BINARY,
  CONSTRAINT PK_CADEMP PRIMARY KEY (ACODEMP)
);

/* The economic activity codes (Classificação Nacional de Atividades Econômicas). */
CREATE TABLE CNAE (
  ID         INTEGER NOT NULL,
  CODIGO     VARCHAR(10) NOT NULL,  /* e.g. 4711-3/02 */
  DESCRICAO  VARCHAR(200),
  CONSTRAINT PK_CNAE PRIMARY KEY (ID),
  CONSTRAINT UK_CNAE_CODIGO UNIQUE (CODIGO)
);

/* The activities of each company; PRINCIPAL "T" marks the main one. A company's code
   change reaches its rows; a company with activities cannot be deleted before them. */
CREATE TABLE EMPRESAS_CNAE (
  ACODEMP    VARCHAR(2) NOT NULL,
  CNAE_ID    INTEGER NOT NULL,
  PRINCIPAL  CHAR(1) DEFAULT 'F',
  CONSTRAINT PK_EMPRESAS_CNAE PRIMARY KEY (ACODEMP, CNAE_ID),
  CONSTRAINT FK_EMPRESAS_CNAE_EMPRESA FOREIGN KEY (ACODEMP) REFERENCES CADEMP (ACODEMP) ON UPDATE CASCADE,
  CONSTRAINT FK_EMPRESAS_CNAE_CNAE FOREIGN KEY (CNAE_ID) REFERENCES CNAE (ID)
);
