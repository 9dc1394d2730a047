/* CARTOES_BANDEIRAS: the card brands. CODIGO is the brand number shown to the operator
   (drawn from ULTIMOS_NUMEROS.ULT_CARTOES_BANDEIRAS), CODIGO_BANDEIRA the brand's code in
   the fiscal documents (tBand, "99" other), HABILITADO "T" when the payment wizard offers it. */
CREATE SEQUENCE GEN_CARTOES_BANDEIRAS_ID;

CREATE TABLE CARTOES_BANDEIRAS (
  ID         INTEGER NOT NULL,
  CODIGO     INTEGER NOT NULL,
  DESCRICAO  VARCHAR(40),
  CODIGO_BANDEIRA VARCHAR(2) DEFAULT '99',
  HABILITADO CHAR(1) DEFAULT 'T',
  ID_EQUALS  INTEGER,
  CONSTRAINT PK_CARTOES_BANDEIRAS PRIMARY KEY (ID),
  CONSTRAINT UK_CARTOES_BANDEIRAS_CODIGO UNIQUE (CODIGO)
);

/* FORMAS_PGTO: the payment forms, one row per two-character code ("00" is cash; "80"
   change, "81" change paid out on deliveries, "82" paid on delivery and "97" customer
   credit are the system's own). FLAGS is a bit field of the form's kind kept in step
   with the flag columns: 1 every form, 2 system form (hidden), 4 equivalent to cash,
   8 future payment, 16 card, 32 debit card, 64 PIX, 128 a forward form that may count as
   cash money. Flags are "T"/"F". TIPO_DOC is the title type of the receivable the form
   creates ("T" card, "F" to be invoiced, "O" other...). ADM_CARTAO_ID is the card
   administrator (a customer code), BANDEIRA_ID the card brand. ACODCFE and ACODNFCE are
   the form's payment-means codes in the CF-e and in the NFC-e. */
CREATE TABLE FORMAS_PGTO (
  CODIGO                VARCHAR(2) NOT NULL,
  ID                    INTEGER,
  DESCRICAO             VARCHAR(30),
  SISTEMA               CHAR(1) DEFAULT 'F',
  LINATIVO              CHAR(1) DEFAULT 'F',
  FLAGS                 INTEGER DEFAULT 1,
  A_VISTA               CHAR(1) DEFAULT 'F',
  PGT_FUT               CHAR(1) DEFAULT 'F',
  CARTAO                CHAR(1) DEFAULT 'F',
  DEBITO                CHAR(1) DEFAULT 'F',
  PIX                   CHAR(1) DEFAULT 'F',
  IS_CASH               CHAR(1) DEFAULT 'F',
  PERMITE_TROCO         CHAR(1) DEFAULT 'F',
  PERMITE_TEF           CHAR(1) DEFAULT 'F',
  PODE_EMITIR_ROMANEIO  CHAR(1) DEFAULT 'F',
  E_DEPOSITO_EM_CONTA   CHAR(1) DEFAULT 'F',
  E_RESSARCIVEL         CHAR(1) DEFAULT 'F',
  TIPO_DOC              VARCHAR(1) DEFAULT 'O',
  NDESCONTO_MAX         DOUBLE PRECISION DEFAULT 0,
  NIOF                  DOUBLE PRECISION DEFAULT 0,
  NPRZMEDMIN            INTEGER DEFAULT 0,
  NPRZMEDMAX            INTEGER DEFAULT 30,
  ADM_CARTAO_ID         INTEGER,
  BANDEIRA_ID           INTEGER,
  ACODCFE               VARCHAR(2),
  ACODNFCE              VARCHAR(2),
  CONSTRAINT PK_FORMAS_PGTO PRIMARY KEY (CODIGO)
);

/* the deposit-into-account check looks for the other forms with the flag */
CREATE INDEX IDX_FORMAS_PGTO_DEPOSITO ON FORMAS_PGTO (E_DEPOSITO_EM_CONTA);
