/* PRODUTOS_HISTORICO: the audit of product changes, one row per changed field of an edited
   product (prices and rates keep the previous value; other fields a text with the old and
   the new value). Written by the product module only while the company audits price
   changes (TABPARAM.AUDITAR_ALT_PRECOS_PRODUTO). TIPO is the module's history kind (0 for
   the main module); SESTACAO the station that made the change. */
CREATE SEQUENCE GEN_PRODUTOS_HISTORICO_ID;

CREATE TABLE PRODUTOS_HISTORICO (
  ID            INTEGER NOT NULL,
  PRODUTO_ID    INTEGER NOT NULL,
  DMODIFICACAO  TIMESTAMP,
  VR_ANTERIOR   DOUBLE PRECISION DEFAULT 0,
  CAMPO         VARCHAR(31),
  HORA          TIME,
  AOBSERVACAO   VARCHAR(200),
  ACODUSUARIO   INTEGER,
  SESTACAO      INTEGER,
  TIPO          SMALLINT DEFAULT 0,
  CONSTRAINT PK_PRODUTOS_HISTORICO PRIMARY KEY (ID)
);

CREATE INDEX IDX_PRODUTOS_HISTORICO_PRODUTO ON PRODUTOS_HISTORICO (PRODUTO_ID);

/* Product groups and subgroups (kept by the back-office program): the audit names them by
   their descriptions. Only the columns read here. */
CREATE TABLE CLASSES (
  ACODCLASSE  INTEGER NOT NULL,
  ADESCRICAO  VARCHAR(40),
  CONSTRAINT PK_CLASSES PRIMARY KEY (ACODCLASSE)
);

CREATE TABLE SUBCLASSES (
  ACODSUBCLASSE  INTEGER NOT NULL,
  ADESCRICAO     VARCHAR(40),
  CONSTRAINT PK_SUBCLASSES PRIMARY KEY (ACODSUBCLASSE)
);
