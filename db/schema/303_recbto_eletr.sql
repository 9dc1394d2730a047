/* Electronic receipts: one row per card payment taken at the till whose receivable falls
   on the card administrator (ADM_ID, a customer code). TIPO "CC" credit, "CD" debit;
   TIPO_PARCELAMENTO "A" financed by the administrator, "L" by the shop; STATUS "A" open.
   The administrator's titles (CONTASRECEBER.RECBTO_ELETR_ID) point here. */
CREATE SEQUENCE GEN_RECBTO_ELETR_ID;

CREATE TABLE RECBTO_ELETR (
  ID                INTEGER NOT NULL,
  DH_LANC           TIMESTAMP,
  DH_TRANSACAO      TIMESTAMP,
  NUM_AUT           VARCHAR(40),
  ADM_ID            INTEGER,
  TIPO              CHAR(2),
  NSU               VARCHAR(40),
  BANDEIRA_ID       INTEGER,
  VR_VENDA          DOUBLE PRECISION DEFAULT 0,
  PERC_TAXA_ADM     DOUBLE PRECISION DEFAULT 0,
  PERC_TAXA_ANTECIP DOUBLE PRECISION DEFAULT 0,
  VR_LIQ            DOUBLE PRECISION DEFAULT 0,
  NUM_PARCELAS      INTEGER DEFAULT 0,
  TIPO_PARCELAMENTO CHAR(1),
  STATUS            CHAR(1) DEFAULT 'A',
  NOTA_ID           INTEGER,
  PEDIDO_ID         INTEGER,
  CAIXA_ID          INTEGER,
  SESSAO_ID         INTEGER,
  CLIENTE_ID        INTEGER,
  CONSTRAINT PK_RECBTO_ELETR PRIMARY KEY (ID)
);
CREATE INDEX IX_RECBTO_ELETR_NOTA ON RECBTO_ELETR (NOTA_ID);
CREATE INDEX IX_RECBTO_ELETR_SESSAO ON RECBTO_ELETR (CAIXA_ID, SESSAO_ID);

/* POS terminals of the shop (card machines not linked to TEF), each of one card
   administrator (ADM_CARTAO_ID, a customer code). INATIVO "T" retired. */
CREATE TABLE POS (
  ID            INTEGER NOT NULL,
  NOME          VARCHAR(60),
  SERIAL        VARCHAR(60),
  ADM_CARTAO_ID INTEGER,
  INATIVO       CHAR(1) DEFAULT 'F',
  CONSTRAINT PK_POS PRIMARY KEY (ID)
);
