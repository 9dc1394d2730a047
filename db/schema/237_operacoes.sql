/* OPERACOES: the fiscal operations (CFOP): code and description; codes below "4" are
   entries, above are exits. The descriptions of the official CFOP table run to some 170
   characters; the documents carry their first 60. */
CREATE TABLE OPERACOES (
  ACODNATOPE       VARCHAR(5) NOT NULL,
  ADESCNATOPE      VARCHAR(250),
  APLICACAO        VARCHAR(500),
  CALC_ICMS_INTER  CHAR(1) DEFAULT 'F',
  CONSTRAINT PK_OPERACOES PRIMARY KEY (ACODNATOPE)
);

/* TIPOS_NOTA: the document types; ATIPO is the fiscal document type code ("01" sale,
   "02" purchase...). This program reads ID and ATIPO; the other columns are carried for
   the back office, which shares the table. */
CREATE SEQUENCE TIPOS_NOTA_IDGEN;

CREATE TABLE TIPOS_NOTA (
  ID                            INTEGER NOT NULL,
  ADESCRICAO                    VARCHAR(60),
  ATIPO                         VARCHAR(2),
  ATUALIZAR                     CHAR(1) DEFAULT 'F',
  LATLZ_FRETE                   CHAR(1) DEFAULT 'F',
  LATLZ_ICMS                    CHAR(1) DEFAULT 'F',
  LATLZ_IPI                     CHAR(1) DEFAULT 'F',
  LATLZ_PRECOCOMPRA             CHAR(1) DEFAULT 'F',
  LBAIXA_ESTOQUE                CHAR(1) DEFAULT 'F',
  LIMPRIME_NOBS                 CHAR(1) DEFAULT 'F',
  CST_IPI                       VARCHAR(2),
  CST_PIS                       VARCHAR(2),
  CST_COFINS                    VARCHAR(2),
  CST_IBS_CBS                   VARCHAR(3),
  CLASS_TRIB_IBS_CBS            VARCHAR(6),
  COD_CRED_PRES                 VARCHAR(10),
  DESC_MOD_OPERACAO             VARCHAR(60),
  EMERGENCIA_NACIONAL           CHAR(1) DEFAULT 'F',
  EMITIR_DEV_PROPRIO_NOME       CHAR(1) DEFAULT 'F',
  EXCLUIR_ICMS_PIS_COFINS       CHAR(1) DEFAULT 'F',
  OBS_EXCLUIR_ICMS_PIS_COFINS_ID INTEGER,
  PRIORIDADE                    INTEGER,
  SERIE_DEFAULT_NFE             VARCHAR(3),
  CONSTRAINT PK_TIPOS_NOTA PRIMARY KEY (ID)
);

CREATE INDEX IDX_TIPOS_NOTA_ATIPO ON TIPOS_NOTA (ATIPO);

/* PRAZOS: the payment terms: days of up to six instalments, the smallest amount the term
   applies to and its discount percentage. */
CREATE SEQUENCE PRAZOSIDGEN;

CREATE TABLE PRAZOS (
  ACODPRAZO   INTEGER NOT NULL,
  ADESCRICAO  VARCHAR(40),
  SPRAZO1     INTEGER,
  SPRAZO2     INTEGER,
  SPRAZO3     INTEGER,
  SPRAZO4     INTEGER,
  SPRAZO5     INTEGER,
  SPRAZO6     INTEGER,
  VR_MIN      DOUBLE PRECISION,
  PERC_DESC   DOUBLE PRECISION,
  CONSTRAINT PK_PRAZOS PRIMARY KEY (ACODPRAZO)
);
